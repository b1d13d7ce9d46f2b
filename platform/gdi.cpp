// GDI objects (fonts, brushes, bitmaps), device contexts, system colours and the
// painting of client and non-client areas.
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <future>
#include <map>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "platform/win_internal.h"

namespace ploxa::win {
namespace {

// The Qt font is made at its first use: a cell height needs the font's
// metrics, which the program may have asked to measure ahead (MeasureFontsAhead).
struct FontObject {
  // The description as given, kept for GetObjectA; FontOf builds the Qt font from it on first use.
  LOGFONTA logFont{};
  std::optional<QFont> font;
  // Stock objects survive DeleteObject and are left out of GetGdiObjectCounts.
  bool stock = false;
};
struct BrushObject {
  COLORREF color = 0;
  // A hollow brush has no colour: BrushColor reports false, so FillWithBrush and FillRect draw
  // nothing with it.
  bool hollow = false;
  bool stock = false;
};

// Fonts and brushes are keyed by handle values from NextHandleValue. stock and sysBrushes cache
// handles by index, so repeated requests return the same handle.
struct Gdi {
  std::unordered_map<ULONG_PTR, FontObject> fonts;
  std::unordered_map<ULONG_PTR, BrushObject> brushes;
  std::map<int, HGDIOBJ> stock;
  std::map<int, HBRUSH> sysBrushes;
  HDC screenDc = nullptr;
};

Gdi& G() {
  static Gdi* gdi = new Gdi;  // lives for the process, like the window records
  return *gdi;
}

// Classic scheme.
constexpr COLORREF kSysColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225)};
// SysColor, BrushColor, GetSysColorBrush and DeleteObject all bound their indices by this count.
constexpr int kSysColorCount = static_cast<int>(sizeof(kSysColors) / sizeof(kSysColors[0]));

QString FaceFamily(const LOGFONTA& lf) {
  // The face name may lack a terminator, so its length is capped at LF_FACESIZE.
  const std::size_t n = strnlen(lf.lfFaceName, LF_FACESIZE);
  const QString face = FromCp1252(std::string_view(lf.lfFaceName, n));
  // An empty face gets a generic sans. Two names map, ignoring case, to a family in plain supply;
  // every other name passes through.
  if (face.isEmpty()) return QStringLiteral("Sans Serif");
  if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
      face.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0) {
    return QStringLiteral("Liberation Sans");
  }
  return face;
}

// The font a description asks for, before its size.
QFont UnsizedFont(const LOGFONTA& lf) {
  QFont f(FaceFamily(lf));
  f.setStyleHint(QFont::SansSerif);
  // FW_DONTCARE means normal weight; any other value is clamped to 1..1000 and passed on as a
  // QFont::Weight on that same scale.
  const LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  return f;
}

// A positive height is the cell height, ascent plus descent: the pixel size
// comes from the font's metrics at 100 pixels. Any thread may measure.
int CellPixelSize(const LOGFONTA& lf) {
  QFont probe = UnsizedFont(lf);
  probe.setPixelSize(100);
  const QFontMetricsF fm(probe);
  const double cell = fm.ascent() + fm.descent();
  // If the font at 100 pixels has ascent plus descent of 115, a height of 16 gives 16 * 100 / 115
  // = 13.9, so 14 pixels. Heights are capped at 2000; a zero cell falls back to the height itself,
  // and the result is at least 1.
  const double px = cell > 0 ? std::min<double>(lf.lfHeight, 2000) * 100.0 / cell : lf.lfHeight;
  return std::max(1, static_cast<int>(std::lround(px)));
}

bool SameDescription(const LOGFONTA& a, const LOGFONTA& b) {
  // Every field before the face is compared byte for byte, then the face up to its terminator, so
  // bytes after it do not matter.
  return std::memcmp(&a, &b, offsetof(LOGFONTA, lfFaceName)) == 0 &&
         std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// The fonts measured on a second thread, and their pixel sizes once it is done.
struct FontsAhead {
  // Descriptions in the same order as the measured sizes; empty until MeasureFontsAhead starts a
  // thread.
  std::vector<LOGFONTA> fonts;
  // Shared, so every MakeFont call can read the same result.
  std::shared_future<std::vector<int>> pixelSizes;
};

FontsAhead& Ahead() {
  static FontsAhead* ahead = new FontsAhead;  // lives for the process, like the font records
  return *ahead;
}

QFont MakeFont(const LOGFONTA& lf) {
  EnsureApplication();
  QFont f = UnsizedFont(lf);
  // A height of 0 is treated as -12, a 12-pixel em.
  const LONG h = lf.lfHeight == 0 ? -12 : lf.lfHeight;
  if (h < 0) {
    // A negative height is the character height (the em size).
    f.setPixelSize(static_cast<int>(std::min<LONG>(-static_cast<long long>(h), 2000)));
    return f;
  }
  const FontsAhead& ahead = Ahead();
  for (std::size_t i = 0; i < ahead.fonts.size(); ++i) {
    if (SameDescription(ahead.fonts[i], lf)) {
      f.setPixelSize(ahead.pixelSizes.get()[i]);  // waits for the second thread if it is still measuring
      return f;
    }
  }
  // A font not measured ahead is measured now, on this thread.
  f.setPixelSize(CellPixelSize(lf));
  return f;
}

HGDIOBJ AddFont(const LOGFONTA& lf, bool stock) {
  // Each call makes a new handle, even for an identical description; the Qt font waits for FontOf.
  const ULONG_PTR v = NextHandleValue();
  G().fonts.emplace(v, FontObject{lf, std::nullopt, stock});
  return MakeHandle<HGDIOBJ>(v);
}

HGDIOBJ AddBrush(COLORREF color, bool hollow, bool stock) {
  const ULONG_PTR v = NextHandleValue();
  G().brushes.emplace(v, BrushObject{color, hollow, stock});
  return MakeHandle<HGDIOBJ>(v);
}

LOGFONTA LogFont(LONG height, LONG weight, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  // Copying at most LF_FACESIZE - 1 bytes leaves the zeroed last byte as terminator.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Top and left lines in the first colour, bottom and right in the second. They sit on the
// rectangle's own last row and column, and an empty rectangle draws nothing.
void DrawEdgePair(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  if (r.width() <= 0 || r.height() <= 0) return;
  p.setPen(topLeft);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(bottomRight);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// An index out of range gives black.
COLORREF SysColor(int index) { return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0; }

bool BrushColor(HBRUSH brush, QColor* color) {
  const ULONG_PTR v = HandleValue(brush);
  // Handle value 6, for instance, stands for colour index 5. These values are checked before any
  // brush lookup.
  if (v >= 1 && v <= static_cast<ULONG_PTR>(kSysColorCount)) {
    // A small value is a system colour index + 1 (class backgrounds).
    *color = ToQColor(SysColor(static_cast<int>(v) - 1));
    return true;
  }
  auto it = G().brushes.find(v);
  // An unknown or hollow brush returns false and leaves color untouched.
  if (it == G().brushes.end() || it->second.hollow) return false;
  *color = ToQColor(it->second.color);
  return true;
}

void FillWithBrush(QPainter& p, const QRect& r, HBRUSH brush) {
  QColor c;
  if (BrushColor(brush, &c)) p.fillRect(r, c);
}

QFont SystemFont() {
  // The platform's system font: a bold sans of 16 pixels cell height.
  static const QFont font = MakeFont(LogFont(16, FW_BOLD, "Arial"));
  return font;
}

// An unknown or null handle gives the system font. The first use builds the font and keeps it in
// the record.
QFont FontOf(HFONT font) {
  auto it = G().fonts.find(HandleValue(font));
  if (it == G().fonts.end()) return SystemFont();
  if (!it->second.font) it->second.font = MakeFont(it->second.logFont);
  return *it->second.font;
}

void FinishMeasuringFontsAhead() {
  const FontsAhead& ahead = Ahead();
  // Blocks until the second thread is done; does nothing if none was started.
  if (ahead.pixelSizes.valid()) ahead.pixelSizes.wait();
}

HDC CreatePaintDc(HWND hwnd, QPainter* painter, QPoint origin) {
  const ULONG_PTR v = NextHandleValue();
  // The painter may be null, as for GetDC: such a DC measures but cannot draw. It stays in
  // Reg().dcs until DeletePaintDc.
  auto dc = std::make_unique<DeviceContext>();
  dc->painter = painter;
  dc->hwnd = hwnd;
  dc->origin = origin;
  Reg().dcs.emplace(v, std::move(dc));
  return MakeHandle<HDC>(v);
}

void DeletePaintDc(HDC dc) { Reg().dcs.erase(HandleValue(dc)); }

DeviceContext* FindDc(HDC dc) {
  auto it = Reg().dcs.find(HandleValue(dc));
  return it == Reg().dcs.end() ? nullptr : it->second.get();
}

LRESULT DefaultControlColors(HDC dc, UINT colorMessage) {
  // Edits and list boxes get window colours; everything else gets button-face colours. The brush
  // is a shared, stock system-colour brush.
  const bool edit = colorMessage == WM_CTLCOLOREDIT || colorMessage == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, SysColor(edit ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
  SetBkColor(dc, SysColor(edit ? COLOR_WINDOW : COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(edit ? COLOR_WINDOW : COLOR_3DFACE));
}

HBRUSH AskControlColors(HWND control, HDC dc, UINT colorMessage) {
  Window* w = FindWin(control);
  LRESULT brush = 0;
  if (w && FindWin(w->parent)) {
    brush = SendMessageA(w->parent, colorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  }
  // 0 means the system's colours.
  if (!brush) brush = DefaultControlColors(dc, colorMessage);
  return reinterpret_cast<HBRUSH>(brush);
}

// Two rings of one pixel: light outside, highlight inside, shadows on the bottom and right.
void DrawRaisedEdge(QPainter& p, const QRect& r) {
  DrawEdgePair(p, r, ToQColor(SysColor(COLOR_3DLIGHT)), ToQColor(SysColor(COLOR_3DDKSHADOW)));
  DrawEdgePair(p, r.adjusted(1, 1, -1, -1), ToQColor(SysColor(COLOR_3DHILIGHT)), ToQColor(SysColor(COLOR_3DSHADOW)));
}

// The reverse of the raised edge: shadows at the top left, light at the bottom right.
void DrawSunkenEdge(QPainter& p, const QRect& r) {
  DrawEdgePair(p, r, ToQColor(SysColor(COLOR_3DSHADOW)), ToQColor(SysColor(COLOR_3DHILIGHT)));
  DrawEdgePair(p, r.adjusted(1, 1, -1, -1), ToQColor(SysColor(COLOR_3DDKSHADOW)), ToQColor(SysColor(COLOR_3DLIGHT)));
}

QString StripPrefix(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // "Save && E&xit" becomes "Save & Exit"; a lone trailing "&" is kept.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;  // "&&" is one "&"; "&x" underlines x (not drawn)
    out.append(text[i]);
  }
  return out;
}

void PaintClient(HWND hwnd, QPainter& painter) {
  Window* w = FindWin(hwnd);
  if (!w) return;
  const QRect c = ClientRect(*w);
  // The face colour goes down first, so a window that paints nothing shows it.
  painter.fillRect(QRect(0, 0, c.width(), c.height()), ToQColor(SysColor(COLOR_3DFACE)));
  HDC dc = CreatePaintDc(hwnd, &painter, QPoint());
  // While registered here, BeginPaint inside WM_PAINT finds this DC; outside PaintClient it finds
  // none. Erasing comes before painting.
  Reg().paintDcs[HandleValue(hwnd)] = dc;
  CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  CallProc(hwnd, WM_PAINT, 0, 0);
  Reg().paintDcs.erase(HandleValue(hwnd));
  DeletePaintDc(dc);
}

void PaintNonClient(HWND hwnd, QPainter& p) {
  Window* w = FindWin(hwnd);
  if (!w) return;
  const QMargins v = VirtualFrame(*w);
  p.translate(-v.left(), -v.top());
  const QRect outer = QRect(QPoint(), w->rect.size()).marginsRemoved(v);
  // Only child windows with WS_BORDER get a one-pixel frame here.
  if (!IsTopLevel(*w) && (w->style & WS_BORDER)) {
    p.setPen(ToQColor(SysColor(COLOR_WINDOWFRAME)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outer.adjusted(0, 0, -1, -1));
  }
  PaintScrollBars(*w, p);
}

}  // namespace ploxa::win

using namespace ploxa::win;

HBRUSH CreateSolidBrush(COLORREF color) {
  // The top byte of the colour is dropped.
  return static_cast<HBRUSH>(AddBrush(color & 0xFFFFFF, false, false));
}

void MeasureFontsAhead(std::span<const LOGFONTA> fonts) {
  EnsureApplication();
  FontsAhead& ahead = Ahead();
  // Runs once, at the first call: later calls return at once.
  if (!ahead.fonts.empty()) return;  // once, at the start
  std::vector<LOGFONTA> measured;
  for (const LOGFONTA& lf : fonts) {
    // Only positive heights need measuring; the rest are sized directly.
    if (lf.lfHeight > 0) measured.push_back(lf);
  }
  if (measured.empty()) return;
  try {
    // The lambda holds its own copy of the list, so the thread reads nothing shared.
    ahead.pixelSizes = std::async(std::launch::async, [measured] {
                         std::vector<int> sizes;
                         for (const LOGFONTA& lf : measured) sizes.push_back(CellPixelSize(lf));
                         return sizes;
                       }).share();
  } catch (const std::system_error&) {
    // If no thread can start, fonts stays empty, so MakeFont measures each font itself.
    return;  // each font is measured at its first use
  }
  ahead.fonts = std::move(measured);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  return static_cast<HFONT>(AddFont(*font, false));
}

// Made at the first request and cached, so each index always returns the same handle; an unknown
// index returns null and caches nothing.
HGDIOBJ GetStockObject(int index) {
  auto it = G().stock.find(index);
  if (it != G().stock.end()) return it->second;
  HGDIOBJ obj = nullptr;
  switch (index) {
    case WHITE_BRUSH: obj = AddBrush(RGB(255, 255, 255), false, true); break;
    case LTGRAY_BRUSH: obj = AddBrush(RGB(192, 192, 192), false, true); break;
    case GRAY_BRUSH: obj = AddBrush(RGB(128, 128, 128), false, true); break;
    case BLACK_BRUSH: obj = AddBrush(RGB(0, 0, 0), false, true); break;
    case NULL_BRUSH: obj = AddBrush(0, true, true); break;
    case SYSTEM_FONT: obj = AddFont(LogFont(16, FW_BOLD, "Arial"), true); break;
    // The dialogs' 8-point sans: 11 pixels of character height at 96 dots per inch.
    case DEFAULT_GUI_FONT: obj = AddFont(LogFont(-11, FW_NORMAL, "MS Sans Serif"), true); break;
    default: return nullptr;
  }
  G().stock[index] = obj;
  return obj;
}

BOOL DeleteObject(HGDIOBJ object) {
  const ULONG_PTR v = HandleValue(object);
  // System-colour values are accepted and left alone.
  if (v >= 1 && v <= static_cast<ULONG_PTR>(kSysColorCount)) return TRUE;
  Gdi& g = G();
  if (auto it = g.fonts.find(v); it != g.fonts.end()) {
    // A stock font or brush reports success but stays.
    if (!it->second.stock) g.fonts.erase(it);
    return TRUE;
  }
  if (auto it = g.brushes.find(v); it != g.brushes.end()) {
    if (!it->second.stock) g.brushes.erase(it);
    return TRUE;
  }
  if (IsBitmap(object)) return DeleteBitmap(object);
  // A handle of no known kind is reported and returns FALSE.
  ReportBadHandle("DeleteObject", object);
  return FALSE;
}

DWORD GetSysColor(int index) { return SysColor(index); }

// Made once per index and marked stock, so DeleteObject never frees it.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  auto it = G().sysBrushes.find(index);
  if (it != G().sysBrushes.end()) return it->second;
  HBRUSH b = static_cast<HBRUSH>(AddBrush(SysColor(index), false, true));
  G().sysBrushes[index] = b;
  return b;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  const ULONG_PTR v = HandleValue(object);
  // Bitmaps are tried first. Fonts return their description; a null buffer asks for the size, and
  // a short buffer gets 0.
  if (const int info = BitmapObjectInfo(object, size, out); info >= 0) return info;
  if (auto it = G().fonts.find(v); it != G().fonts.end()) {
    if (!out) return static_cast<int>(sizeof(LOGFONTA));
    if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
    std::memcpy(out, &it->second.logFont, sizeof(LOGFONTA));
    return static_cast<int>(sizeof(LOGFONTA));
  }
  return 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0xFFFFFFFF;  // CLR_INVALID
  const COLORREF old = d->textColor;
  d->textColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetTextColor(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->textColor : 0xFFFFFFFF;
}

int SetBkMode(HDC dc, int mode) {
  DeviceContext* d = FindDc(dc);
  // Modes other than TRANSPARENT and OPAQUE return 0 and change nothing.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = d->bkMode;
  d->bkMode = mode;
  return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  DeviceContext* d = FindDc(dc);
  if (!d) return 0xFFFFFFFF;
  const COLORREF old = d->bkColor;
  d->bkColor = color & 0xFFFFFF;
  return old;
}

COLORREF GetBkColor(HDC dc) {
  DeviceContext* d = FindDc(dc);
  return d ? d->bkColor : 0xFFFFFFFF;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = FindDc(dc);
  if (!d) return nullptr;
  const ULONG_PTR v = HandleValue(object);
  // The kind comes from which table holds the handle. The previous object of that kind is
  // returned, null on a fresh DC; an unknown handle changes nothing.
  if (G().fonts.count(v)) {
    HGDIOBJ old = d->font;
    d->font = static_cast<HFONT>(object);
    return old;
  }
  if (G().brushes.count(v)) {
    HGDIOBJ old = d->brush;
    d->brush = static_cast<HBRUSH>(object);
    return old;
  }
  if (IsBitmap(object)) return SelectBitmap(dc, static_cast<HBITMAP>(object));
  return nullptr;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = FindDc(dc);
  if (!d || !d->painter || !rect) return 0;
  QColor c;
  if (!BrushColor(brush, &c)) return 0;
  // Right and bottom are exclusive, so the width is right - left.
  d->painter->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), c);
  return 1;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  DeviceContext* d = FindDc(dc);
  if (!d || !d->painter || !text || length < 0) return FALSE;
  const QString s = FromCp1252(std::string_view(text, static_cast<std::size_t>(length)));
  QPainter& p = *d->painter;
  p.setFont(FontOf(d->font));
  const QFontMetrics fm(p.font());
  // y is the top of the text box; the baseline lies at y + ascent.
  if (d->bkMode == OPAQUE) p.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), ToQColor(d->bkColor));
  p.setPen(ToQColor(d->textColor));
  p.drawText(QPoint(x, y + fm.ascent()), s);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  DeviceContext* d = FindDc(dc);
  if (!d || !text || length < 0 || !size) return FALSE;
  // Measured as the controls lay their texts out.
  const QFontMetrics fm(FontOf(d->font));
  // A height of fm.height() matches the box TextOutA fills.
  size->cx = fm.horizontalAdvance(FromCp1252(std::string_view(text, static_cast<std::size_t>(length))));
  size->cy = fm.height();
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  Window* w = FindWin(hwnd, "BeginPaint");
  if (!w) return nullptr;
  auto it = Reg().paintDcs.find(HandleValue(hwnd));
  // A DC exists only during PaintClient's WM_PAINT; elsewhere the result and paint->hdc are null.
  // rcPaint is always the whole client.
  HDC dc = it == Reg().paintDcs.end() ? nullptr : it->second;
  if (paint) {
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    const QRect c = ClientRect(*w);
    paint->rcPaint = {0, 0, c.width(), c.height()};
  }
  return dc;
}

// Nothing to release here; PaintClient deletes the DC.
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

HDC GetDC(HWND hwnd) {
  // A null window is allowed: the DC has no painter and serves only for measuring.
  if (hwnd && !FindWin(hwnd, "GetDC")) return nullptr;
  return CreatePaintDc(hwnd, nullptr, QPoint());
}

int ReleaseDC(HWND, HDC dc) {
  DeviceContext* d = FindDc(dc);
  // Only painter-less, non-memory DCs from GetDC are released; the rest return 0.
  if (!d || d->painter || d->memory) return 0;  // a paint DC belongs to its WM_PAINT; memory DCs go with DeleteDC
  DeletePaintDc(dc);
  return 1;
}

// Non-stock fonts and brushes, plus live bitmaps.
GdiObjectCounts GetGdiObjectCounts() {
  GdiObjectCounts counts;
  for (const auto& [v, f] : G().fonts) counts.fonts += f.stock ? 0 : 1;
  for (const auto& [v, b] : G().brushes) counts.brushes += b.stock ? 0 : 1;
  counts.bitmaps = LiveBitmapCount();
  return counts;
}
