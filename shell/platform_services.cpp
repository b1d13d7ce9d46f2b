/*
 * Implements the quiz's services with the platform's resource, message box and GDI calls. Patch
 * data comes from "PATCH" resources by numeric id. Fonts are built from a FontSpec through one
 * LOGFONTA conversion that CreateFont and MeasureFontsAhead share, so fonts measured ahead are
 * described exactly as the ones made later.
 */
#include "shell/platform_services.h"

#include <vector>

#include "platform/win_api.h"
#include "quiz/appearance_set.h"

std::span<const std::uint8_t> PlatformServices::PatchResource(int id) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(static_cast<WORD>(id)), "PATCH");
  // A missing resource gives an empty span, as does a resource with no bytes below.
  if (resource == nullptr) return {};
  const DWORD size = SizeofResource(nullptr, resource);
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(loaded));
  FreeResource(loaded);  // the bytes stay mapped for the whole run
  if (bytes == nullptr || size == 0) return {};
  return {bytes, size};
}

void PlatformServices::ShowMessage(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

namespace {

LOGFONTA Description(const FontSpec& font) {
  // Value-initialised, so every LOGFONTA field that FontSpec does not set, such as width and
  // character set, is zero.
  LOGFONTA description{};
  description.lfHeight = font.height;
  description.lfWeight = font.weight;
  description.lfItalic = font.italic ? 1 : 0;
  description.lfUnderline = font.underline ? 1 : 0;
  lstrcpyA(description.lfFaceName, font.face);
  return description;
}

}  // namespace

HFONT PlatformServices::CreateFont(const FontSpec& font) {
  const LOGFONTA description = Description(font);
  return CreateFontIndirectA(&description);
}

void PlatformServices::MeasureFontsAhead(std::initializer_list<FontSpec> fonts) {
  std::vector<LOGFONTA> descriptions;
  for (const FontSpec& font : fonts) descriptions.push_back(Description(font));
  ::MeasureFontsAhead(descriptions);
}

HBRUSH PlatformServices::CreateSolidBrush(std::uint32_t colour) { return ::CreateSolidBrush(colour); }

void PlatformServices::DeleteFont(HFONT font) {
  // A null handle is skipped, so releasing a font or brush that was never made does nothing.
  if (font != nullptr) DeleteObject(font);
}

void PlatformServices::DeleteBrush(HBRUSH brush) {
  if (brush != nullptr) DeleteObject(brush);
}
