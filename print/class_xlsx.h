// A class's grades as a workbook (.xlsx) through libxlsxwriter: each table of the class report
// a sheet of its own, its column names in bold and frozen above the rows. Built into a module
// of its own, kalvora_class_xlsx.so, which kalvora-term loads only for `grade --format xlsx`,
// so that no other command loads the library and what it links. This header is free of Qt.
#pragma once

#include <string>
#include <vector>

#include "teacher/class_report.h"

namespace kalvora {

// The bytes of a workbook of tables, titled title, in xlsx. False with the reason in error
// (for kalvora-term's standard error) when it cannot be made.
bool WriteClassWorkbook(const std::vector<TReportTable>& tables, const std::string& title,
                        std::string& xlsx, std::string& error);

// The module's one exported function: WriteClassWorkbook under this name.
inline constexpr const char* kClassXlsxModuleEntry = "kalvora_write_class_xlsx";
using TClassXlsxModuleEntry = bool (*)(const std::vector<TReportTable>& tables,
                                       const std::string& title, std::string& xlsx,
                                       std::string& error);

}  // namespace kalvora
