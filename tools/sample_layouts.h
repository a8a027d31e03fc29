// Where the sample writer puts its content in the records of the files that the update only
// widens. The update never reads these members: it inserts its fill bytes at fixed places and
// carries every other byte. The sample lays each record out so that every widening falls at
// the end of a text, which is what the widenings of the releases did.
#pragma once

#include <array>

#include "layouts/member.h"

namespace du::sample {

// A bank account of "C204_BNQ." (219 bytes); the bank's name is widened by 15.
struct SampleBankRecord {
  static constexpr std::size_t kLength = 219;
  static constexpr Member BankName{"BankName", 0, 34, MemberKind::kText};
  static constexpr Member Street{"Street", 34, 32, MemberKind::kText};
  static constexpr Member City{"City", 66, 32, MemberKind::kText};
  static constexpr Member BankCode{"BankCode", 98, 5, MemberKind::kText};
  static constexpr Member BranchCode{"BranchCode", 103, 5, MemberKind::kText};
  static constexpr Member AccountNumber{"AccountNumber", 108, 11, MemberKind::kText};
  static constexpr Member Key{"Key", 119, 2, MemberKind::kText};
  static constexpr Member JournalCode{"JournalCode", 121, 2, MemberKind::kText};
  static constexpr Member GeneralAccount{"GeneralAccount", 123, 8, MemberKind::kText};
  static constexpr Member Balance{"Balance", 131, 8, MemberKind::kValue8};
  static constexpr Member Notes{"Notes", 139, 80, MemberKind::kText};
  static constexpr std::array kMembers{BankName, Street, City,        BankCode,       BranchCode, AccountNumber,
                                       Key,      JournalCode, GeneralAccount, Balance, Notes};
};
static_assert(CoversExactly(SampleBankRecord::kMembers, SampleBankRecord::kLength));

// A standard entry label of "C201_LIB." (78 bytes); the label is widened by 15.
struct SampleStandardLabelRecord {
  static constexpr std::size_t kLength = 78;
  static constexpr Member Label{"Label", 0, 30, MemberKind::kText};
  static constexpr Member AccountNumber{"AccountNumber", 30, 8, MemberKind::kText};
  static constexpr Member JournalCode{"JournalCode", 38, 2, MemberKind::kText};
  static constexpr Member Comment{"Comment", 40, 30, MemberKind::kText};
  static constexpr Member Amount{"Amount", 70, 8, MemberKind::kValue8};
  static constexpr std::array kMembers{Label, AccountNumber, JournalCode, Comment, Amount};
};
static_assert(CoversExactly(SampleStandardLabelRecord::kMembers, SampleStandardLabelRecord::kLength));

// An analytic account of "S-VRN_CA." (33 bytes); later releases append a flag, widen the name
// by 15 and the code by 5.
struct SampleAnalyticAccountRecord {
  static constexpr std::size_t kLength = 33;
  static constexpr Member Code{"Code", 0, 3, MemberKind::kText};
  static constexpr Member Name{"Name", 3, 30, MemberKind::kText};
  static constexpr std::array kMembers{Code, Name};
};
static_assert(CoversExactly(SampleAnalyticAccountRecord::kMembers, SampleAnalyticAccountRecord::kLength));

// An analytic section of "S-VRN_SC." (34 bytes); release 7.1 appends a flag.
struct SampleSectionRecord {
  static constexpr std::size_t kLength = 34;
  static constexpr Member Code{"Code", 0, 4, MemberKind::kText};
  static constexpr Member Name{"Name", 4, 30, MemberKind::kText};
  static constexpr std::array kMembers{Code, Name};
};
static_assert(CoversExactly(SampleSectionRecord::kMembers, SampleSectionRecord::kLength));

// A fixed asset of "C201_IMM." (887 bytes); release 13 appends a number and a text.
struct SampleFixedAssetRecord {
  static constexpr std::size_t kLength = 887;
  static constexpr std::size_t kDepreciationYears = 20;
  static constexpr Member Designation{"Designation", 0, 40, MemberKind::kText};
  static constexpr Member AccountNumber{"AccountNumber", 40, 8, MemberKind::kText};
  static constexpr Member AcquisitionDate{"AcquisitionDate", 48, 8, MemberKind::kText};
  static constexpr Member Supplier{"Supplier", 56, 30, MemberKind::kText};
  static constexpr Member Amount{"Amount", 86, 8, MemberKind::kValue8};
  static constexpr Member Years{"Years", 94, 2, MemberKind::kInt16};
  static constexpr Member Method{"Method", 96, 1, MemberKind::kText};  // "L" straight-line
  static constexpr Member Depreciation{"Depreciation", 97, kDepreciationYears * 8, MemberKind::kBlock};
  static constexpr Member Notes{"Notes", 257, 630, MemberKind::kText};
  static constexpr std::array kMembers{Designation, AccountNumber, AcquisitionDate, Supplier, Amount,
                                       Years,       Method,        Depreciation,    Notes};
};
static_assert(CoversExactly(SampleFixedAssetRecord::kMembers, SampleFixedAssetRecord::kLength));

// An invoice line of the history file "LFCT_H13." (77 bytes); release 17.1 widens the
// designation by 40.
struct SampleInvoiceLineHistoryRecord {
  static constexpr std::size_t kLength = 77;
  static constexpr Member InvoiceNumber{"InvoiceNumber", 0, 4, MemberKind::kInt32};
  static constexpr Member LineNumber{"LineNumber", 4, 2, MemberKind::kInt16};
  static constexpr Member ArticleCode{"ArticleCode", 6, 10, MemberKind::kText};
  static constexpr Member Designation{"Designation", 16, 41, MemberKind::kText};
  static constexpr Member Quantity{"Quantity", 57, 8, MemberKind::kValue8};
  static constexpr Member UnitPrice{"UnitPrice", 65, 8, MemberKind::kValue8};
  static constexpr Member VatCode{"VatCode", 73, 1, MemberKind::kText};
  static constexpr Member Text1{"Text1", 74, 3, MemberKind::kText};
  static constexpr std::array kMembers{InvoiceNumber, LineNumber, ArticleCode, Designation,
                                       Quantity,      UnitPrice,  VatCode,     Text1};
};
static_assert(CoversExactly(SampleInvoiceLineHistoryRecord::kMembers, SampleInvoiceLineHistoryRecord::kLength));

}  // namespace du::sample
