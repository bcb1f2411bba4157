// Terminal bytes into the key decoder: no crash, and the presses do not depend on how the
// bytes were split into reads, so long as no escape timeout falls between them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "hosts/terminal/KeyDecoder.h"

namespace {

using zorabel::DecodedInput;
using zorabel::KeyDecoder;

void append(std::vector<DecodedInput>& to, const std::vector<DecodedInput>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::vector<DecodedInput> finish(KeyDecoder& decoder, std::vector<DecodedInput> decoded) {
  append(decoded, decoder.expire());
  // What a timeout leaves unread is dropped, never kept for later.
  if (decoder.pending())
    std::abort();
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto dialect = input.PickValueInArray(
      {zorabel::KeyDialect::xterm, zorabel::KeyDialect::rxvt, zorabel::KeyDialect::linuxConsole});
  const auto encoding =
      input.PickValueInArray({zorabel::InputEncoding::utf8, zorabel::InputEncoding::latin1});
  const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

  KeyDecoder whole(dialect, encoding);
  const std::vector<DecodedInput> atOnce = finish(whole, whole.feed(bytes));

  KeyDecoder split(dialect, encoding);
  std::vector<DecodedInput> byteByByte;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    append(byteByByte, split.feed(std::span<const std::uint8_t>(&bytes[at], 1)));
  }
  if (finish(split, byteByByte) != atOnce)
    std::abort();
  return 0;
}
