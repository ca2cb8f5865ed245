// Plays the installer for its plug-ins: loads a plug-in library and runs a
// small script against its exports with the installer's string stack.
//
//   nsis-host [--string-size N] [--plugin-dir DIR] SCRIPT
//
// DIR (a host folder) holds the plug-ins that the script names without a
// folder.
// Script lines (words in "quotes" where they hold blanks; # comments):
//   plugin "C:\path\setup_x.dll"   load the plug-in (the installer's Windows path)
//   push "text"                    push a text (numbers are texts: push -5)
//   call Export                    call an export of the loaded plug-in
//   expect "text"                  pop and compare; the run fails on a difference
//   expect-empty                   the stack must be empty
//   pop                            pop and print
//   answer-box ok|cancel|yes|no    the next message box is answered so (a box
//                                  without an answer waits for input)
//   page W H                       the installer's page, the plug-ins' parent window
//   control NAME label|progress|button|checkbox "text" X Y W H
//                                  a control on the page, known by NAME
//   push-handle NAME               push a control's handle as a number
//   wait-text NAME "text" [MS]     serve the page until the control shows the text
//   shot FILE.png                  the page as a picture (a host path)
// The exit code is 0 when every line passed, 1 when one failed or the
// script cannot be read, 2 for a wrong command line.
#include <windows.h>
#include "win/user.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "NsisStack.h"
#include "standin/MessageBoxScript.h"
#include "standin/path.h"
#include "standin/text.h"
#include "toolcli/ToolCommandLine.h"
#include "win/commctrl.h"
#include "win/user/Screen.h"

namespace {

std::vector<std::string> Words(const std::string& line)
{
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
        word.push_back(line[++i]);
      else if (c == '"')
        quoted = false;
      else
        word.push_back(c);
    } else if (c == '"') {
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '#' && !inWord) {
      break;
    } else {
      word.push_back(c);
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(word);
  return words;
}

const toolcli::ToolInfo kTool{
    "nsis-host",
    "[--string-size N] [--plugin-dir DIR] SCRIPT",
    "Plays the installer for its plug-ins: loads a plug-in library and runs a script against\n"
    "its exports with the installer's string stack.",
    {{"--string-size", "N", "the size of a stack string in characters, 2 or more (default 1024)"},
     {"--plugin-dir", "DIR", "the folder of the plug-ins the script names without a folder"}},
    "nsis-host --plugin-dir build/stage/installer/plugins dircheck.nsis",
    1,
    1,
    "SCRIPT",
    "Exit status: 0 every line passed, 1 a line failed or the script cannot be read,\n"
    "2 a wrong command line. The script's lines are described at the head of NsisHostMain.cpp."};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const auto stringSize = args.Integer("--string-size", 1024, 2, 1 << 20);
  if (!stringSize)
    return *args.Done();
  const std::filesystem::path pluginDir = args.Value("--plugin-dir");
  const std::string& scriptPath = args.Operands()[0];
  std::ifstream script(scriptPath);
  if (!script)
    return args.Fail("cannot read " + scriptPath + ": " + std::strerror(errno));
  NsisStack stack(static_cast<int>(*stringSize));
  HWND page = nullptr;
  std::map<std::string, HWND> controls;
  // The page's messages, also those a plug-in's worker sends to it.
  auto serve = [](int ms) {
    const DWORD until = GetTickCount() + static_cast<DWORD>(ms);
    do {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      for (MSG msg; PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageW(&msg);
    } while (GetTickCount() < until);
  };
  auto textOf = [](HWND h) {
    char text[1024] = {};
    GetWindowTextA(h, text, sizeof text);
    return std::string(text);
  };
  HMODULE plugin = nullptr;
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "nsis-host: %s:%d: %s\n", scriptPath.c_str(), number, why.c_str());
    return 1;
  };
  while (std::getline(script, line)) {
    ++number;
    const std::vector<std::string> w = Words(line);
    if (w.empty())
      continue;
    if (w[0] == "plugin" && w.size() == 2) {
      std::u16string name = win::Utf8ToUtf16(w[1]);
      if (!pluginDir.empty() && name.find_first_of(u"\\/:") == std::u16string::npos)
        name = win::ToWindowsPath(pluginDir / w[1]);
      plugin = LoadLibraryW(name.c_str());
      if (!plugin)
        return fail("cannot load " + w[1]);
    } else if (w[0] == "push" && w.size() == 2) {
      stack.Push(w[1]);
    } else if (w[0] == "call" && w.size() == 2) {
      auto function = plugin ? reinterpret_cast<NsisStack::Export>(GetProcAddress(plugin, w[1].c_str())) : nullptr;
      if (!function)
        return fail("no export " + w[1]);
      stack.Call(function, page);
    } else if (w[0] == "expect" && w.size() == 2) {
      std::string top;
      if (!stack.Pop(top))
        return fail("expected \"" + w[1] + "\", the stack is empty");
      if (top != w[1])
        return fail("expected \"" + w[1] + "\", popped \"" + top + "\"");
    } else if (w[0] == "expect-empty" && w.size() == 1) {
      if (stack.Size() != 0)
        return fail("the stack holds " + std::to_string(stack.Size()) + " texts");
    } else if (w[0] == "answer-box" && w.size() == 2) {
      const int id = w[1] == "ok"       ? IDOK
                     : w[1] == "cancel" ? IDCANCEL
                     : w[1] == "yes"    ? IDYES
                     : w[1] == "no"     ? IDNO
                                        : 0;
      if (id == 0)
        return fail("answer-box takes ok, cancel, yes or no");
      win::user::MessageBoxScript::QueueAnswer(id);
    } else if (w[0] == "page" && w.size() == 3) {
      InitCommonControls();
      page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, std::atoi(w[1].c_str()),
                             std::atoi(w[2].c_str()), nullptr, nullptr, nullptr, nullptr);
    } else if (w[0] == "control" && w.size() == 8 && page) {
      const std::string& kind = w[2];
      const char16_t* cls = kind == "progress" ? PROGRESS_CLASSW : kind == "label" ? u"STATIC" : u"BUTTON";
      DWORD style = WS_CHILD | WS_VISIBLE;
      if (kind == "checkbox")
        style |= BS_AUTOCHECKBOX;
      HWND h = CreateWindowExW(0, cls, win::Utf8ToUtf16(w[3]).c_str(), style, std::atoi(w[4].c_str()),
                               std::atoi(w[5].c_str()), std::atoi(w[6].c_str()), std::atoi(w[7].c_str()), page, nullptr,
                               nullptr, nullptr);
      if (!h)
        return fail("cannot make " + w[1]);
      controls[w[1]] = h;
    } else if (w[0] == "push-handle" && w.size() == 2 && controls.count(w[1])) {
      stack.Push(std::to_string(reinterpret_cast<uintptr_t>(controls[w[1]])));
    } else if (w[0] == "wait-text" && (w.size() == 3 || w.size() == 4) && controls.count(w[1])) {
      const int ms = w.size() == 4 ? std::atoi(w[3].c_str()) : 10000;
      const DWORD until = GetTickCount() + static_cast<DWORD>(ms);
      while (textOf(controls[w[1]]) != w[2]) {
        if (GetTickCount() > until)
          return fail(w[1] + " shows \"" + textOf(controls[w[1]]) + "\", not \"" + w[2] + "\"");
        serve(10);
      }
    } else if (w[0] == "shot" && w.size() == 2 && page) {
      UpdateWindow(page);
      serve(50);
      if (!win::user::SaveWindowToPng(page, w[1].c_str()))
        return fail("cannot save " + w[1]);
    } else if (w[0] == "pop" && w.size() == 1) {
      std::string top;
      std::printf("%s\n", stack.Pop(top) ? top.c_str() : "(empty)");
    } else {
      return fail("cannot read: " + line);
    }
  }
  if (page)
    DestroyWindow(page);
  if (plugin)
    FreeLibrary(plugin);
  return 0;
}
