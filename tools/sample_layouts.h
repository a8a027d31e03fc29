// Where the sample writer puts its content in the bytes that no conversion interprets: the
// records of the files the update only widens, and the blocks of bytes the layouts of
// layouts/ leave unnamed. The update never reads these members: it carries their bytes (and
// inserts its fill bytes at fixed places). The sample lays the records of the widened files
// out so that every widening falls at the end of a text, which is what the widenings of the
// releases did.
#pragma once

#include <array>

#include "layouts/commercial_records.h"
#include "layouts/member.h"
#include "layouts/stems.h"

namespace du::sample {

// True when the members follow each other with no gap from the start of `block` to its end:
// what the sample puts in a block of a layout of layouts/.
template <std::size_t N>
constexpr bool FillsExactly(const std::array<Member, N>& members, const Member& block) {
  std::size_t next = block.offset;
  for (const Member& m : members) {
    if (m.offset != next || m.width == 0) return false;
    next = m.end();
  }
  return next == block.end();
}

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
static_assert(SampleBankRecord::kLength == stem::C204_BNQ.recordLength);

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
static_assert(SampleStandardLabelRecord::kLength == stem::C201_LIB.recordLength);

// An analytic account of "S-VRN_CA." (33 bytes); later releases append a flag, widen the name
// by 15 and the code by 5.
struct SampleAnalyticAccountRecord {
  static constexpr std::size_t kLength = 33;
  static constexpr Member Code{"Code", 0, 3, MemberKind::kText};
  static constexpr Member Name{"Name", 3, 30, MemberKind::kText};
  static constexpr std::array kMembers{Code, Name};
};
static_assert(CoversExactly(SampleAnalyticAccountRecord::kMembers, SampleAnalyticAccountRecord::kLength));
static_assert(SampleAnalyticAccountRecord::kLength == stem::S_VRN_CA.recordLength);

// An analytic section of "S-VRN_SC." (34 bytes); release 7.1 appends a flag.
struct SampleSectionRecord {
  static constexpr std::size_t kLength = 34;
  static constexpr Member Code{"Code", 0, 4, MemberKind::kText};
  static constexpr Member Name{"Name", 4, 30, MemberKind::kText};
  static constexpr std::array kMembers{Code, Name};
};
static_assert(CoversExactly(SampleSectionRecord::kMembers, SampleSectionRecord::kLength));
static_assert(SampleSectionRecord::kLength == stem::S_VRN_SC.recordLength);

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
static_assert(SampleFixedAssetRecord::kLength == stem::C201_IMM.recordLength);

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
static_assert(SampleInvoiceLineHistoryRecord::kLength == stem::LFCT_H13.recordLength);

// The 105 bytes of a customer after its address (CustomerBytes2 of Customer55Record).
struct SampleCustomerBytes {
  static constexpr Member Phone{"Phone", 165, 20, MemberKind::kText};
  static constexpr Member Since{"Since", 185, 8, MemberKind::kText};  // "dd/mm/yy"
  static constexpr Member Balance{"Balance", 193, 8, MemberKind::kValue8};
  static constexpr Member Rest{"Rest", 201, 69, MemberKind::kText};
  static constexpr std::array kMembers{Phone, Since, Balance, Rest};
};
static_assert(FillsExactly(SampleCustomerBytes::kMembers, Customer55Record::CustomerBytes2));

// The 119 bytes of an invoice or order after its address (DocumentBytes2 of DocumentC203Record).
struct SampleDocumentBytes {
  static constexpr Member Date{"Date", 167, 8, MemberKind::kText};  // "dd/mm/yy"
  static constexpr Member CustomerCode{"CustomerCode", 175, 6, MemberKind::kText};
  static constexpr Member Label{"Label", 181, 40, MemberKind::kText};
  static constexpr Member Amount1{"Amount1", 221, 8, MemberKind::kValue8};
  static constexpr Member Amount2{"Amount2", 229, 8, MemberKind::kValue8};
  static constexpr Member Rest{"Rest", 237, 49, MemberKind::kText};
  static constexpr std::array kMembers{Date, CustomerCode, Label, Amount1, Amount2, Rest};
};
static_assert(FillsExactly(SampleDocumentBytes::kMembers, DocumentC203Record::DocumentBytes2));

// The 81 bytes of an article of "C992_ART." (ArticleBytes1 of Article55Record).
struct SampleArticleBytes {
  static constexpr Member Code{"Code", 0, 6, MemberKind::kText};
  static constexpr Member Designation{"Designation", 6, 40, MemberKind::kText};
  static constexpr Member Price{"Price", 46, 8, MemberKind::kValue8};
  static constexpr Member Flag{"Flag", 54, 1, MemberKind::kText};  // "1" or "0"
  static constexpr Member Rest{"Rest", 55, 26, MemberKind::kText};
  static constexpr std::array kMembers{Code, Designation, Price, Flag, Rest};
};
static_assert(FillsExactly(SampleArticleBytes::kMembers, Article55Record::ArticleBytes1));

// The 93 bytes of an invoice or order line of "C983_LFT."/"C991_LCM." (LineBytes1 of
// DocumentLine55Record).
struct SampleLineBytes {
  static constexpr Member DocumentCode{"DocumentCode", 0, 8, MemberKind::kText};
  static constexpr Member LineNumber{"LineNumber", 8, 2, MemberKind::kInt16};
  static constexpr Member ArticleCode{"ArticleCode", 10, 6, MemberKind::kText};
  static constexpr Member Designation{"Designation", 16, 40, MemberKind::kText};
  static constexpr Member Quantity{"Quantity", 56, 8, MemberKind::kValue8};
  static constexpr Member UnitPrice{"UnitPrice", 64, 8, MemberKind::kValue8};
  static constexpr Member Rest{"Rest", 72, 21, MemberKind::kText};
  static constexpr std::array kMembers{DocumentCode, LineNumber, ArticleCode, Designation, Quantity, UnitPrice, Rest};
};
static_assert(FillsExactly(SampleLineBytes::kMembers, DocumentLine55Record::LineBytes1));

}  // namespace du::sample
