// The worksheet and its key as A4 PDFs (Qt's PDF writer on the offscreen platform, fonts
// embedded). It is built into a module of its own, kalvora_sheet_pdf.so, which kalvora-term
// loads only for `sheet --format pdf` and `sheet --key FILE`: every other command starts
// without Qt. This header is free of Qt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "teacher/sheet_layout.h"

namespace kalvora {

// Lays out the documents, given the width of text as the writer draws it: teacher/sheet's
// SheetLayout and KeyLayout, which stay out of the module.
using TSheetLayoutMaker = std::function<std::vector<TSheetDocument>(const TSheetTextWidth&)>;

// Draws each document that make lays out into the bytes of a PDF, in pdfs. False with the
// reason in error (for kalvora-term's standard error) when it cannot.
bool WriteSheetPdfs(const TSheetLayoutMaker& make, std::vector<std::string>& pdfs,
                    std::string& error);

// The module's one exported function: WriteSheetPdfs under this name.
inline constexpr const char* kSheetPdfModuleEntry = "kalvora_write_sheet_pdfs";
using TSheetPdfModuleEntry = bool (*)(const TSheetLayoutMaker& make, std::vector<std::string>& pdfs,
                                      std::string& error);

}  // namespace kalvora
