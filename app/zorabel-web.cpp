// The reader as a web page: the sample book in the page's files, the program on the web host,
// and a new start whenever the user asks for one.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/ContentsBeside.h"
#include "browser/Browser.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "hosts/web/WebHost.h"
#include "tools/SampleBook.h"

namespace {

constexpr const char* bookDirectory = "/book";

// clang-format off
EM_JS(int, pageRecordsEvents, (), { return Module.zorabelPage.test ? 1 : 0; });
EM_JS(int, pageKeyboardFlags, (), { return Module.zorabelPage.flags; });
// The start time as hundredths of a second since midnight, or -1 for the page's clock.
EM_JS(int, pageStartTime, (), { return Module.zorabelPage.time; });
EM_JS(void, pageReady, (void* host), { Module.zorabelReady(host); });
// A contents file that the reader refuses is told on the page and dropped, so the book reads
// with the built-in contents until another is opened.
EM_JS(void, pageRefusesContents, (const char* problem), {
  Module.zorabelRefused(UTF8ToString(problem));
});
// clang-format on

zorabel::WebOptions pageOptions() {
  zorabel::WebOptions options;
  options.recording =
      pageRecordsEvents() ? zorabel::EventRecording::on : zorabel::EventRecording::off;
  options.flags = static_cast<std::uint8_t>(pageKeyboardFlags());
  if (const int start = pageStartTime(); start >= 0) {
    options.startTime =
        zorabel::TimeOfDay{start / 360'000, start / 6000 % 60, start / 100 % 60, start % 100};
  }
  return options;
}

std::vector<zorabel::SampleSection> builtInSections() {
  const zorabel::ContentsTable table = zorabel::parseContentsItems(zorabel::builtInContentsItems());
  std::vector<zorabel::SampleSection> sections;
  for (int number = 1; number <= zorabel::contentsEntries; ++number)
    sections.push_back({std::string(table.entry(number).title), table.entry(number).startLine});
  return sections;
}

// clang-format off
// The sample book as a file of the page's whose bytes are made as they are read: the first
// screen needs none of them, and making the whole book would hold it back. A book of one's
// own written over it is read as written.
EM_JS(void, placeSampleBookFile, (const char* path, double size, void* reader), {
  const name = UTF8ToString(path);
  FS.writeFile(name, new Uint8Array(0));
  const node = FS.lookupPath(name).node;
  const bytes = new Uint8Array(size);
  node.contents = bytes;
  node.usedBytes = size;
  const plain = node.stream_ops;
  node.stream_ops = Object.assign({}, plain, {
    read(stream, buffer, offset, length, position) {
      if (stream.node.contents === bytes && position < size) {
        const count = Math.min(length, size - position);
        const made = _zorabel_sample_bytes(reader, position, count);
        bytes.set(HEAPU8.subarray(made, made + count), position);
        // Making them may have grown the memory, which empties the caller's view of it.
        if (buffer.byteLength === 0) buffer = HEAP8;
      }
      return plain.read(stream, buffer, offset, length, position);
    }
  });
});
// clang-format on

// Unless the page has put the reader's own book there.
void placeSampleBook(zorabel::SampleBookReader& sample) {
  const std::string path = std::string(bookDirectory) + "/tomarind.rnd";
  if (std::FILE* own = std::fopen(path.c_str(), "rb")) {
    std::fclose(own);
    return;
  }
  placeSampleBookFile(path.c_str(), static_cast<double>(zorabel::SampleBookReader::size), &sample);
}

zorabel::WebKeyDown keyDownOf(const EmscriptenKeyboardEvent& event) {
  return {event.code,          event.key,
          event.shiftKey != 0, event.ctrlKey != 0,
          event.altKey != 0,   EM_ASM_INT({ return Module.zorabelAltGraph ? 1 : 0; }) != 0};
}

// clang-format off
// A control of the page's own has the focus (the file button, Forget it): its keys are its
// own. The touch keys give the reader the key presses of a keyboard.
EM_JS(int, pageControlHasFocus, (), {
  const focused = document.activeElement;
  return focused && focused.matches("button, input, select, textarea, a[href]") &&
    !focused.closest("#keys") ? 1 : 0;
});
// clang-format on

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void* host) {
  const zorabel::WebKeyDown down = keyDownOf(*event);
  if (zorabel::movesFocus(down) || pageControlHasFocus())
    return EM_FALSE;  // the browser's, as on any page
  static_cast<zorabel::WebHost*>(host)->keyDown(down);
  return EM_TRUE;  // the browser's own shortcuts do not take the program's keys
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void* host) {
  static_cast<zorabel::WebHost*>(host)->keyUp(event->code);
  return EM_TRUE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* host) {
  static_cast<zorabel::WebHost*>(host)->focusLost();
  return EM_FALSE;
}

void listen(zorabel::WebHost& host) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &host, EM_TRUE, onKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &host, EM_TRUE, onKeyUp);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &host, EM_TRUE, onBlur);
}

}  // namespace

// The sample book's bytes from `offset`, `length` of them, for the page's file system.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zorabel_sample_bytes(void* sample, double offset,
                                                                 int length) {
  return static_cast<zorabel::SampleBookReader*>(sample)
      ->read(static_cast<std::uint64_t>(offset), static_cast<std::size_t>(length))
      .data();
}

// The page asks for a new start: a book was opened, or the user clicked to start again.
extern "C" EMSCRIPTEN_KEEPALIVE void zorabel_restart(void* host) {
  static_cast<zorabel::WebHost*>(host)->requestRestart();
}

int main() {
  zorabel::WebHost host(pageOptions());
  ::mkdir(bookDirectory, 0755);  // the page may have made it for the books it remembers
  listen(host);
  pageReady(&host);
  zorabel::SampleBookReader sample(builtInSections());
  for (;;) {
    placeSampleBook(sample);  // again after the reader's book is forgotten
    host.beginRun();
    auto contents = zorabel::contentsBeside("zorabel", bookDirectory);
    if (contents.refusal)
      pageRefusesContents(contents.problem.c_str());
    zorabel::runBrowser(host, bookDirectory, std::move(contents.table));
    host.awaitRestart();
  }
}
