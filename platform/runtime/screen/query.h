// Query by example: the user types criteria into fields of the current form
// and gets back the condition of a where clause.
//
//   rt::QueryByExample qbe({{"rspf_prft_ctr", "rs_pump.rspf_prft_ctr"},
//                           {"ivh_product", "inv_header.ivh_product"}});
//   qbe.help(101);
//   qbe.before_query([&] { site::active_keys("acw"); rt::display_at("", 3, 1); });
//   std::string where = qbe.run();  // " 1=1" when nothing was typed
//
// Criteria, per field:   5   =   <5  <=5  >5  >=5  <>5  !=5   1:9   a|b|c
// and in character fields patterns with "*", "?" or "[" (matches). Every
// literal is quoted by the runtime or checked as a number or a date of the
// field's type, so nothing typed can change the statement's structure. The
// accept key ends the query; the interrupt key ends it and sets int_flag.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "value/datum.h"

namespace rt {

// The condition for one field's criteria, or why the criteria cannot be
// used (the error line's text). Blank criteria give an empty condition.
struct Criterion {
  std::string condition;
  std::string error;
  bool ok() const { return error.empty(); }
};

[[nodiscard]] Criterion criterion(std::string_view column, const TypeInfo& type,
                                  std::string_view criteria);

// The conditions joined with " and "; " 1=1" when there is none.
std::string where_text(const std::vector<std::string>& conditions);

struct QueryField {
  std::string field;   // field of the current form
  std::string column;  // the column it stands for in the condition
};

class QueryByExample {
 public:
  explicit QueryByExample(std::vector<QueryField> fields);

  QueryByExample& help(int number);
  // Runs before the user types anything.
  QueryByExample& before_query(std::function<void()> fn);

  // The condition text. After the interrupt key int_flag is 1 and the text
  // is empty.
  std::string run();

  // Criteria longer than this are refused as typed.
  static constexpr int kMaxCriteria = 250;

 private:
  std::vector<QueryField> fields_;
  int help_ = 0;
  std::function<void()> before_;
};

}  // namespace rt
