// Message boxes and the shell's "open" (each with its test hook), and the string helpers.
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QUrl>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/win_internal.h"

namespace {

// Allocated once and never freed, so the hook stays usable even while other statics are being
// destroyed; OpenerHook below does the same.
MessageBoxHook& Hook() {
  static auto* hook = new MessageBoxHook;
  return *hook;
}

ShellExecuteHook& OpenerHook() {
  static auto* hook = new ShellExecuteHook;
  return *hook;
}

// A standalone quiz's launcher points Qt, fontconfig and GStreamer at its own
// runtime and names those variables in PLOXA_RUNTIME_VARIABLES (colon-separated).
// The desktop's opener, and the browser or mail program it starts, get the
// environment without them: another Qt must not load this one's plugins.
bool OpenWithoutRuntimeVariables(const QUrl& url) {
  // Names are split on ':', and empty pieces are skipped, so "QT_PLUGIN_PATH::FONTCONFIG_FILE"
  // removes just those two variables.
  const QByteArray names = qgetenv("PLOXA_RUNTIME_VARIABLES");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QByteArray& name : names.split(':')) {
    if (!name.isEmpty()) environment.remove(QString::fromLatin1(name));
  }
  // The list itself is removed too, so a program the opener starts does not strip these variables
  // again.
  environment.remove(QStringLiteral("PLOXA_RUNTIME_VARIABLES"));
  QProcess opener;
  opener.setProgram(QStringLiteral("xdg-open"));
  opener.setArguments({url.toString(QUrl::FullyEncoded)});
  opener.setProcessEnvironment(environment);
  // This only tells whether xdg-open could be started, not whether it found a program for the URL.
  return opener.startDetached();
}

}  // namespace

using namespace ploxa::win;

// Returns the hook it replaces, so a test can put it back; an empty hook brings back the real box.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  MessageBoxHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string_view t = text ? text : "";
  // A null caption becomes "Erreur". A hook gets views of the caller's strings, which are valid
  // only during the call.
  const std::string_view c = caption ? caption : "Erreur";
  if (Hook()) return Hook()(owner, t, c, type);
  EnsureApplication();
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Only the icon bits of the type choose the icon; any other value shows no icon.
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
  }
  // Any button set other than MB_YESNO, such as MB_OKCANCEL, shows a single OK button, and the
  // call returns IDOK.
  const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
  // Ownerless: the box is modal for the whole program.
  QMessageBox box(icon, FromCp1252(c), FromCp1252(t), yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  if (yesNo) {
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Non"));
    // Escape and the close button both answer No.
    box.setEscapeButton(QMessageBox::No);
  }
  const int answer = box.exec();
  if (!yesNo) return IDOK;
  return answer == QMessageBox::Yes ? IDYES : IDNO;
}

ShellExecuteHook SetShellExecuteHook(ShellExecuteHook hook) {
  ShellExecuteHook old = std::move(OpenerHook());
  OpenerHook() = std::move(hook);
  return old;
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
  if (OpenerHook()) return OpenerHook()(owner, verb, file, parameters, directory, show);
  // As in the platform's convention, results of 32 or less are errors and greater values mean
  // success.
  constexpr ULONG_PTR kFileNotFound = 2, kNoAssociation = 31, kDone = 42;
  // A null verb counts as "open", and the verb is compared without regard to case.
  if (verb && strcasecmp(verb, "open") != 0) return MakeHandle<HINSTANCE>(kNoAssociation);
  if (!file || !*file) return MakeHandle<HINSTANCE>(kFileNotFound);
  EnsureApplication();
  // fromUserInput turns a local path into a file URL and a bare host name into a web URL.
  const QUrl url = QUrl::fromUserInput(FromCp1252(file));
  if (!url.isValid()) return MakeHandle<HINSTANCE>(kFileNotFound);
  const bool opened = qEnvironmentVariableIsEmpty("PLOXA_RUNTIME_VARIABLES") ? QDesktopServices::openUrl(url)
                                                                            : OpenWithoutRuntimeVariables(url);
  return MakeHandle<HINSTANCE>(opened ? kDone : kNoAssociation);
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
  // Null counts as the empty string, and the result is reduced to -1, 0 or 1.
  const int r = std::strcmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

LPSTR lstrcpyA(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  return std::strcpy(dest, src ? src : "");
}

LPSTR lstrcatA(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  return std::strcat(dest, src ? src : "");
}

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

int wsprintfA(LPSTR out, LPCSTR format, ...) {
  if (!out || !format) return 0;
  constexpr std::size_t kLimit = 1024;  // the platform's output limit, terminator included
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, kLimit, format, args);
  va_end(args);
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  // vsnprintf returns the full length it wanted, so an output of 1500 characters reports 1023, the
  // number actually written.
  return n < static_cast<int>(kLimit) ? n : static_cast<int>(kLimit) - 1;
}
