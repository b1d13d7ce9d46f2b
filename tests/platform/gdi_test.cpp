// GDI objects and their live counts, font mapping, system colours, icons and
// cursors, message boxes through the hook, the shell's open, string helpers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QMessageBox>
#include <QTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QUrl>
#include <cstring>
#include <vector>

#include "platform/builtin_images.h"
#include "tests/platform/platform_test_support.h"

using namespace ploxa::test;
using ploxa::win::FontOf;
using ploxa::win::IconPixmap;
using ploxa::win::CursorOf;

namespace {

TEST(GdiTest, LiveCountsFollowCreationAndDeletionButNotStockObjects) {
  // Counts are compared as differences from this snapshot, so objects that existed before the test
  // do not matter.
  const GdiObjectCounts before = GetGdiObjectCounts();
  LOGFONTA lf{};
  lf.lfHeight = 15;
  HFONT f1 = CreateFontIndirectA(&lf);
  HFONT f2 = CreateFontIndirectA(&lf);
  HBRUSH b1 = CreateSolidBrush(RGB(1, 1, 1));
  HBRUSH b2 = CreateSolidBrush(RGB(2, 2, 2));
  HBITMAP bm = CreateCompatibleBitmap(nullptr, 8, 4);
  // A stock object: the counts below must not include it.
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  GdiObjectCounts now = GetGdiObjectCounts();
  EXPECT_EQ(now.fonts - before.fonts, 2);
  EXPECT_EQ(now.brushes - before.brushes, 2);
  EXPECT_EQ(now.bitmaps - before.bitmaps, 1);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(f1), static_cast<HGDIOBJ>(f2), static_cast<HGDIOBJ>(b1),
                    static_cast<HGDIOBJ>(b2), static_cast<HGDIOBJ>(bm)}) {
    EXPECT_TRUE(DeleteObject(o));
  }
  // DeleteObject reports success on the stock font, yet GetObjectA still fills a full LOGFONTA and
  // GetStockObject returns the same handle.
  EXPECT_TRUE(DeleteObject(stock)) << "deleting a stock object is harmless";
  LOGFONTA back{};
  EXPECT_EQ(GetObjectA(stock, sizeof back, &back), static_cast<int>(sizeof back)) << "and it still exists";
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), stock);
  // After the five created objects are deleted, every count is back to its starting value.
  now = GetGdiObjectCounts();
  EXPECT_EQ(now.fonts, before.fonts);
  EXPECT_EQ(now.brushes, before.brushes);
  EXPECT_EQ(now.bitmaps, before.bitmaps);
}

TEST(GdiTest, FontDescriptionsMapToQtFonts) {
  const struct {
    const char* name;
    LONG height, weight;
    BYTE italic, underline;
    const char* face;
    const char* family;  // null: the default sans, whatever fontconfig picks
    // Checked within 1 pixel. A zero in this field or in pixelSize skips that check.
    int cellHeight;      // ascent + descent for positive heights
    int pixelSize;       // for negative heights
  } cases[] = {
      {"counter font: cell height 25, Arial", 25, 400, 0, 0, "Arial", "Liberation Sans", 25, 0},
      {"title font: character height 15, bold italic, no face", -15, 700, 1, 0, "", nullptr, 0, 15},
      {"answer font: cell height 15, weight 100", 15, 100, 0, 0, "", nullptr, 15, 0},
      {"link font: character height 13, underlined", -13, 400, 0, 1, "", nullptr, 0, 13},
      {"dialog face", -11, 400, 0, 0, "MS Sans Serif", "Liberation Sans", 0, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LOGFONTA lf{};
    lf.lfHeight = c.height;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    lf.lfUnderline = c.underline;
    std::strcpy(lf.lfFaceName, c.face);
    HFONT font = CreateFontIndirectA(&lf);
    const QFont q = FontOf(font);
    if (c.family) {
      EXPECT_EQ(QFontInfo(q).family(), QString::fromLatin1(c.family));
    }
    if (c.cellHeight) {
      const QFontMetrics fm(q);
      EXPECT_NEAR(fm.ascent() + fm.descent(), c.cellHeight, 1);
    }
    if (c.pixelSize) {
      EXPECT_EQ(q.pixelSize(), c.pixelSize);
    }
    // Qt 6 font weights use the same 100 to 900 scale as lfWeight, so 400 and 700 compare
    // directly.
    EXPECT_EQ(q.weight(), c.weight);
    EXPECT_EQ(q.italic(), c.italic != 0);
    EXPECT_EQ(q.underline(), c.underline != 0);
    DeleteObject(font);
  }
  EXPECT_EQ(FontOf(nullptr).weight(), QFont::Bold) << "no font: the bold system font";
}

TEST(GdiTest, FontsMeasuredAheadGetTheSizesTheyGetWhenMeasuredAtFirstUse) {
  const auto description = [](LONG height, LONG weight, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strcpy(lf.lfFaceName, face);
    return lf;
  };
  // Creates the font, reads the pixel size Qt was given, and deletes the handle again.
  const auto pixelSize = [](const LOGFONTA& lf) {
    HFONT font = CreateFontIndirectA(&lf);
    const int size = FontOf(font).pixelSize();
    DeleteObject(font);
    return size;
  };
  // Cell heights of one face that differ only in height, another face, and a
  // character height (never measured ahead); then one never asked for.
  const LOGFONTA ahead[] = {description(25, 400, "Arial"), description(40, 400, "Arial"),
                            description(15, 100, ""), description(-15, 700, "")};
  const LOGFONTA notAhead = description(30, 400, "Arial");
  std::vector<int> atFirstUse;
  for (const LOGFONTA& lf : ahead) atFirstUse.push_back(pixelSize(lf));
  const int notAheadAtFirstUse = pixelSize(notAhead);
  // The two Arial cell heights must give different sizes; otherwise the two entries could be
  // swapped without any check noticing.
  ASSERT_NE(atFirstUse[0], atFirstUse[1]);

  MeasureFontsAhead(ahead);
  for (std::size_t i = 0; i < std::size(ahead); ++i) {
    EXPECT_EQ(pixelSize(ahead[i]), atFirstUse[i]) << "height " << ahead[i].lfHeight << ", face '" << ahead[i].lfFaceName << "'";
  }
  // A description that was not measured ahead must come out the same as when it was measured at
  // first use.
  EXPECT_EQ(pixelSize(notAhead), notAheadAtFirstUse);
}

TEST(GdiTest, ClassicSystemColours) {
  const struct {
    int index;
    COLORREF colour;
  } cases[] = {
      {COLOR_SCROLLBAR, RGB(212, 208, 200)}, {COLOR_3DFACE, RGB(212, 208, 200)}, {COLOR_WINDOW, RGB(255, 255, 255)},
      {COLOR_WINDOWTEXT, RGB(0, 0, 0)},     {COLOR_3DSHADOW, RGB(128, 128, 128)}, {COLOR_HIGHLIGHT, RGB(10, 36, 106)},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
}

TEST(GdiTest, DcCallsOnAStaleDcFail) {
  HDC dc = GetDC(nullptr);
  // Each setter returns the previous value, so these lines also check the defaults: black text,
  // opaque mode, white background.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  // After ReleaseDC, SetTextColor must return 0xFFFFFFFF (CLR_INVALID) and SetBkMode 0.
  EXPECT_EQ(SetTextColor(dc, 0), 0xFFFFFFFFu);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
}

TEST(GdiTest, SystemIconsAndCursors) {
  EXPECT_TRUE(LoadIconA(nullptr, IDI_APPLICATION));
  EXPECT_TRUE(LoadIconA(nullptr, IDI_QUESTION));
  // Loading the same system icon twice must give the same handle.
  EXPECT_EQ(LoadIconA(nullptr, IDI_QUESTION), LoadIconA(nullptr, IDI_QUESTION)) << "shared";
  EXPECT_EQ(CursorOf(LoadCursorA(nullptr, IDC_ARROW)).shape(), Qt::ArrowCursor);
}

// 32×32 and one colour throughout, so any pixel inside, such as (5, 5) or the hot spot (3, 7),
// shows that colour.
QImage Filled(QColor colour) {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

// The layer has no icon or cursor of its own for the program's module: it
// serves what the program registered, by id, and nothing else.
TEST(GdiTest, BuiltinIconsAndCursorsAreTheRegisteredImages) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  const WORD icon = 6101, cursor = 6102;
  EXPECT_FALSE(LoadIconA(self, MAKEINTRESOURCEA(icon))) << "not yet registered";
  AddBuiltinIcon(icon, Filled(Qt::red));
  // A second image under an id already taken is ignored; the pixel check below must still find
  // red.
  AddBuiltinIcon(icon, Filled(Qt::blue));
  AddBuiltinCursor(cursor, Filled(Qt::green), QPoint(3, 7));

  const HICON loaded = LoadIconA(self, MAKEINTRESOURCEA(icon));
  EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCEA(icon)), loaded) << "shared";
  EXPECT_EQ(IconPixmap(loaded).toImage().pixelColor(5, 5), QColor(Qt::red)) << "the first image given the id stands";
  const QCursor pointer = CursorOf(LoadCursorA(self, MAKEINTRESOURCEA(cursor)));
  EXPECT_EQ(pointer.hotSpot(), QPoint(3, 7));
  EXPECT_EQ(pointer.pixmap().toImage().pixelColor(3, 7), QColor(Qt::green));

  // Every handle in the table is loaded when the array is built, after the registrations above,
  // and each must be null.
  const struct {
    const char* name;
    const void* handle;
  } none[] = {
      {"an id nobody registered", LoadIconA(self, MAKEINTRESOURCEA(9999))},
      {"a cursor id nobody registered", LoadCursorA(self, MAKEINTRESOURCEA(9999))},
      {"the player's play icon, which is the player's to register", LoadIconA(self, MAKEINTRESOURCEA(1004))},
      {"the player's pointing hand, likewise", LoadCursorA(self, MAKEINTRESOURCEA(1003))},
      {"a registered icon without the module", LoadIconA(nullptr, MAKEINTRESOURCEA(icon))},
      {"a registered icon of another module", LoadIconA(reinterpret_cast<HINSTANCE>(0x1234), MAKEINTRESOURCEA(icon))},
      {"a registered cursor as an icon", LoadIconA(self, MAKEINTRESOURCEA(cursor))},
      {"a registered icon as a cursor", LoadCursorA(self, MAKEINTRESOURCEA(icon))},
      {"a name, not an id", LoadIconA(self, "PLAY")},
  };
  for (const auto& c : none) EXPECT_EQ(c.handle, nullptr) << c.name;
}

TEST(GdiTest, MessageBoxesGoToTheHookWithCaptionTextAndFlags) {
  struct Seen {
    HWND owner;
    std::string text, caption;
    UINT type;
  };
  std::vector<Seen> seen;
  // The hook captures seen by reference and answers IDOK. Text with bytes above 127 must reach it
  // byte for byte, as the string comparisons below check.
  SetMessageBoxHook([&](HWND owner, std::string_view text, std::string_view caption, UINT type) {
    seen.push_back({owner, std::string(text), std::string(caption), type});
    return IDOK;
  });
  const struct {
    const char* text;
    const char* caption;
    UINT type;
  } cases[] = {
      {"Erreur dans la cr\xE9" "ation de la fen\xEAtre principale", "Ploxa", MB_ICONINFORMATION},
      {"Image introuvable", "Information", MB_OK},
      {"M\xE9moire insuffisante", "information", MB_ICONERROR},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, c.text, c.caption, c.type), IDOK);
  // The hook is cleared before any assertion can stop the test, so the next test gets real boxes.
  SetMessageBoxHook({});
  ASSERT_EQ(seen.size(), std::size(cases));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].owner, nullptr);
    EXPECT_EQ(seen[i].text, cases[i].text);
    EXPECT_EQ(seen[i].caption, cases[i].caption);
    EXPECT_EQ(seen[i].type, cases[i].type);
  }
}

TEST(GdiTest, WithoutAHookMessageBoxesAreRealModalBoxes) {
  GetDesktopWindow();
  const struct {
    UINT type;
    QMessageBox::Icon icon;
  } cases[] = {{MB_ICONERROR, QMessageBox::Critical}, {MB_ICONINFORMATION, QMessageBox::Information}, {MB_OK, QMessageBox::NoIcon}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    QString title, text;
    // Starts at Warning, a value no row expects, and modal starts false, so a box that never
    // appeared fails both checks.
    QMessageBox::Icon icon = QMessageBox::Warning;
    bool modal = false;
    // Answers the box as a person would, once it is on screen.
    QTimer closer;
    // Every 10 ms the timer scans the top-level widgets for a visible message box, records its
    // title, text, icon and modality, then clicks OK. MessageBoxA blocks meanwhile, so these ticks
    // run inside the box's own event loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
      }
    });
    closer.start(10);
    EXPECT_EQ(MessageBoxA(nullptr, "Fichier \xE9" "crit", "Ploxa", c.type), IDOK);
    EXPECT_EQ(title, QStringLiteral("Ploxa"));
    // The byte \xE9 passed in must appear as é in the box.
    EXPECT_EQ(text, QString::fromUtf16(u"Fichier écrit"));
    EXPECT_EQ(icon, c.icon);
    EXPECT_TRUE(modal);
  }
}

// Receiver for QDesktopServices::setUrlHandler. Qt calls the slot named "open" with the URL, and
// Q_OBJECT needs the moc output included at the end of the file.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls.append(url); }
};

TEST(GdiTest, ShellOpenHandsTheLinkToTheDesktop) {
  GetDesktopWindow();  // the application exists
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("ploxatest"), &catcher, "open");
  const auto result = reinterpret_cast<ULONG_PTR>(
      ShellExecuteA(nullptr, "open", "ploxatest://quiz/caf\xE9", nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA signals success with a value above 32. The unknown verb "edit" must give 32 or
  // less.
  EXPECT_GT(result, 32u);
  EXPECT_LE(reinterpret_cast<ULONG_PTR>(ShellExecuteA(nullptr, "edit", "ploxatest://x", nullptr, nullptr, 1)), 32u);
  // Unset before the assertions, so a failing one cannot leave the handler installed.
  QDesktopServices::unsetUrlHandler(QStringLiteral("ploxatest"));
  ASSERT_EQ(catcher.urls.size(), 1);
  // The \xE9 byte in the argument must arrive as é in the URL.
  EXPECT_EQ(catcher.urls[0].toString(), QString::fromUtf16(u"ploxatest://quiz/café"));
}

// Under a standalone quiz's runtime, the opener is started without the
// variables that point at that runtime, and with every other one.
TEST(GdiTest, ShellOpenLeavesTheRuntimesVariablesOut) {
  GetDesktopWindow();
  const QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString seen = folder.filePath(QStringLiteral("seen"));
  {
    QFile opener(folder.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The fake opener writes its first argument and then its whole environment to a part file, and
    // renames it only when complete. A file that exists under the final name is therefore whole.
    opener.write(QStringLiteral("#!/bin/sh\n{ echo \"$1\"; env; } > '%1.part' && mv '%1.part' '%1'\n").arg(seen).toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  // The temporary folder goes first in PATH, so this xdg-open is found before any real one.
  qputenv("PATH", folder.path().toUtf8() + ':' + path);
  qputenv("PLOXA_RUNTIME_VARIABLES", "PLOXA_TEST_RUNTIME_A:PLOXA_TEST_RUNTIME_B");
  qputenv("PLOXA_TEST_RUNTIME_A", "/runtime/plugins");
  qputenv("PLOXA_TEST_RUNTIME_B", "/runtime/fonts.conf");
  qputenv("PLOXA_TEST_DESKTOP", "kept");
  const auto result =
      reinterpret_cast<ULONG_PTR>(ShellExecuteA(nullptr, "open", "https://example.org/a", nullptr, nullptr, 1));
  // The environment is restored right after the call, so the opener must have been given its
  // variables at launch.
  qputenv("PATH", path);
  for (const char* name : {"PLOXA_RUNTIME_VARIABLES", "PLOXA_TEST_RUNTIME_A", "PLOXA_TEST_RUNTIME_B", "PLOXA_TEST_DESKTOP"}) {
    qunsetenv(name);
  }
  EXPECT_GT(result, 32u);
  QElapsedTimer waited;
  waited.start();
  while (!QFile::exists(seen) && waited.elapsed() < 10000) QThread::msleep(20);
  QFile file(seen);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the opener never ran";
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.startsWith(QStringLiteral("https://example.org/a\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nPLOXA_TEST_DESKTOP=kept\n")));
  for (const char* name : {"PLOXA_TEST_RUNTIME_A=", "PLOXA_TEST_RUNTIME_B=", "PLOXA_RUNTIME_VARIABLES="}) {
    // The leading newline requires the name at the start of an env line, so a variable that merely
    // contains the text elsewhere does not match.
    EXPECT_FALSE(text.contains(QStringLiteral("\n") + QLatin1String(name))) << name;
  }
}

TEST(GdiTest, StringHelpers) {
  char buffer[1100];
  const struct {
    const char* name;
    std::function<int()> call;
    const char* expected;
  } formats[] = {
      {"counter", [&] { return wsprintfA(buffer, " %d / %d", 1, 30); }, " 1 / 30"},
      {"clip name", [&] { return wsprintfA(buffer, "%sploxa%d.%s", "", 3, "mp3"); }, "ploxa3.mp3"},
      {"number label", [&] { return wsprintfA(buffer, "%d.", 12); }, "12."},
  };
  for (const auto& f : formats) {
    // wsprintfA returns the number of characters written, not counting the terminator.
    EXPECT_EQ(f.call(), static_cast<int>(std::strlen(f.expected))) << f.name;
    EXPECT_STREQ(buffer, f.expected) << f.name;
  }
  const std::string longText(2000, 'x');
  // The buffer has 1100 bytes, more than the limit, so the cut comes from wsprintfA itself: 1023
  // characters plus the terminator make 1024 bytes.
  EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023) << "the 1024-byte limit";
  EXPECT_EQ(std::strlen(buffer), 1023u);
  const struct {
    const char *a, *b;
    bool equal;
  } compares[] = {{"BRAVO", "BRAVO", true}, {"bravo", "BRAVO", false}, {"\xE9t\xE9", "\xC9T\xC9", false},
                  {"", nullptr, true},      {"?", "? ", false}};
  for (const auto& c : compares) EXPECT_EQ(lstrcmpA(c.a, c.b) == 0, c.equal) << c.a;
  char dest[16];
  // "Par" plus " :" makes 5 characters, which with the terminator fits in the 16-byte dest.
  lstrcpyA(dest, "Par");
  lstrcatA(dest, " :");
  EXPECT_STREQ(dest, "Par :");
  EXPECT_EQ(lstrlenA(dest), 5);
}

}  // namespace

#include "gdi_test.moc"
