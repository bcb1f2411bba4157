// make-sample-book OUT: writes the sample book for the built-in contents to OUT (replacing it).
#include <exception>
#include <iostream>
#include <vector>

#include "console/Failure.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "tools/BookIo.h"
#include "tools/SampleBook.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make-sample-book OUT\n";
    return 2;
  }
  // Failure has a clause of its own because its text comes from message(); other exceptions
  // derived from std::exception, such as a title refused by checkSections, go to the second one.
  // Either way the status is 1.
  try {
    const zorabel::ContentsTable table =
        zorabel::parseContentsItems(zorabel::builtInContentsItems());
    std::vector<zorabel::SampleSection> sections;
    // Contents entries are numbered from 1 to contentsEntries inclusive.
    for (int number = 1; number <= zorabel::contentsEntries; ++number) {
      sections.push_back({std::string(table.entry(number).title), table.entry(number).startLine});
    }
    zorabel::AtomicFileWriter book(argv[1], zorabel::Replace::allowed);
    // The records are made in full before write() is called, and commit() is reached only if both
    // steps succeed.
    book.write(zorabel::sampleBookRecords(sections));
    book.commit();
  } catch (const zorabel::Failure& failure) {
    std::cerr << "make-sample-book: the built-in contents do not load: " << failure.message()
              << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "make-sample-book: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
