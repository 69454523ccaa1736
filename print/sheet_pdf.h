// The worksheet as an A4 PDF (Qt's PDF writer on the offscreen platform, fonts embedded).
// It is built into a module of its own, kalvora_sheet_pdf.so, which kalvora-term loads only
// for `sheet --format pdf`: every other command starts without Qt. This header is free of Qt.
#pragma once

#include <string>
#include <vector>

#include "teacher/sheet_layout.h"

namespace kalvora {

// Draws layout into the bytes of a PDF. Lines too wide for the page are wrapped, never cut.
// False with the reason in error (for kalvora-term's standard error) when it cannot.
bool WriteSheetPdf(const std::vector<TSheetLine>& layout, std::string& pdf, std::string& error);

// The module's one exported function: WriteSheetPdf under this name.
inline constexpr const char* kSheetPdfModuleEntry = "kalvora_write_sheet_pdf";
using TSheetPdfModuleEntry = bool (*)(const std::vector<TSheetLine>& layout, std::string& pdf,
                                      std::string& error);

}  // namespace kalvora
