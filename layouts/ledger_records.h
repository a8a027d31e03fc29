// The general accounts of the ledger: "S-VRN_G2." and its widened form "CPT_G_72.".
#pragma once

#include <array>

#include "layouts/member.h"

namespace du {

// A record of the general-account file "S-VRN_G2.".
struct GeneralAccountRecord {
  static constexpr std::size_t kLength = 51;
  static constexpr Member AccountNumber{"AccountNumber", 0, 4, MemberKind::kInt32};  // 0 marks a free record
  static constexpr Member AccountName{"AccountName", 4, 30, MemberKind::kText};
  static constexpr Member DebitLineCode{"DebitLineCode", 34, 3, MemberKind::kText};
  static constexpr Member CreditLineCode{"CreditLineCode", 37, 3, MemberKind::kText};
  static constexpr Member AccountText{"AccountText", 40, 8, MemberKind::kText};
  static constexpr Member AccountWord{"AccountWord", 48, 2, MemberKind::kInt16};
  static constexpr Member AccountKind{"AccountKind", 50, 1, MemberKind::kText};
  static constexpr std::array kMembers{AccountNumber, AccountName, DebitLineCode, CreditLineCode,
                                       AccountText,   AccountWord, AccountKind};
};
static_assert(CoversExactly(GeneralAccountRecord::kMembers, GeneralAccountRecord::kLength));

// The general accounts of "CPT_G_72.", 67 bytes: the account record of "S-VRN_G2." with its
// name widened from 30 to 45 characters and one character appended.
struct GeneralAccount72Record {
  static constexpr std::size_t kLength = 67;
  static constexpr Member AccountNumber{"AccountNumber", 0, 4, MemberKind::kInt32};
  static constexpr Member AccountName{"AccountName", 4, 45, MemberKind::kText};
  static constexpr Member DebitLineCode{"DebitLineCode", 49, 3, MemberKind::kText};
  static constexpr Member CreditLineCode{"CreditLineCode", 52, 3, MemberKind::kText};
  static constexpr Member AccountText{"AccountText", 55, 8, MemberKind::kText};
  static constexpr Member AccountWord{"AccountWord", 63, 2, MemberKind::kInt16};
  static constexpr Member AccountKind{"AccountKind", 65, 1, MemberKind::kText};
  static constexpr Member AccountEndChar{"AccountEndChar", 66, 1, MemberKind::kText};
  static constexpr std::array kMembers{AccountNumber, AccountName, DebitLineCode, CreditLineCode,
                                       AccountText,   AccountWord, AccountKind,   AccountEndChar};
};
static_assert(CoversExactly(GeneralAccount72Record::kMembers, GeneralAccount72Record::kLength));

}  // namespace du
