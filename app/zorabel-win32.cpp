// zorabel on Windows: the reader, in the console it is started from.
#include <windows.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/ContentsBeside.h"
#include "app/ZorabelStart.h"
#include "browser/Browser.h"
#include "hosts/win32/ConsoleHost.h"

namespace {

std::string utf8Of(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1)
    return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.pop_back();  // the terminating NUL
  return text;
}

// The arguments as the system holds them, in UTF-16, as UTF-8; without the program's name.
std::vector<std::string> commandLineArguments() {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i)
    arguments.push_back(utf8Of(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

HANDLE openConsole(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = commandLineArguments();
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  if (const auto status = zorabel::settleCommandLine(zorabel::parseZorabelCommand(views),
                                                     zorabel::WindowSupport::absent))
    return *status;
  auto contents = zorabel::contentsBeside("zorabel");
  if (contents.refusal)
    return *contents.refusal;
  // The console itself, so that redirected input or output does not matter.
  const HANDLE input = openConsole(L"CONIN$");
  const HANDLE output = openConsole(L"CONOUT$");
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
    std::cerr << "zorabel: there is no console to run in; start zorabel from a console window\n";
    return zorabel::notShownStatus;
  }
  zorabel::RunOutcome outcome;
  {
    zorabel::ConsoleHost host(input, output);
    host.start();
    outcome = zorabel::runBrowserFor(host, ".", std::move(contents.table));
  }
  // With the console given back, so that the line follows the last screen.
  if (outcome.bookCreated)
    std::cerr << zorabel::createdBookNote(utf8Of(std::filesystem::current_path().c_str()));
  return outcome.status;
}
