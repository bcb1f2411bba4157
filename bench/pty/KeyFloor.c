/* keyfloor: the least a reader can do for a key, the floor the pseudo-terminal benchmark
 * holds zorabel to.
 *
 *   keyfloor line BOOK [BYTES]   a line Down: the key read, the twenty records of a page read
 *                                one pread of 80 bytes each, one write of BYTES (66)
 *   keyfloor menu [BYTES]        a menu Down: the key read, one write of BYTES (100)
 *
 * It runs on its standard input's terminal in raw mode, each key moving the page one record
 * on, and ends at the end of its input or on a signal. Nothing else: no screen model, no
 * poll, no signal handlers, so what zorabel spends beyond it is zorabel's own. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

enum { recordBytes = 80, pageRecords = 20, maxAnswer = 4096 };

static int usage(void) {
  fputs("usage: keyfloor line BOOK [BYTES] | keyfloor menu [BYTES]\n", stderr);
  return 2;
}

static int answerBytes(const char* text, int fallback) {
  if (text == NULL)
    return fallback;
  const int bytes = atoi(text);
  return bytes > 0 && bytes <= maxAnswer ? bytes : -1;
}

static void rawMode(void) {
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0)
    return;
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

/* The answer, made once: a cursor move, then text. */
static void makeAnswer(char* answer, int bytes) {
  static const char move[] = "\x1b[22H";
  for (int i = 0; i < bytes; ++i)
    answer[i] = (char)('a' + i % 26);
  memcpy(answer, move, (size_t)bytes < sizeof move - 1 ? (size_t)bytes : sizeof move - 1);
}

int main(int argc, char** argv) {
  if (argc < 2)
    return usage();
  const int line = strcmp(argv[1], "line") == 0;
  if (!line && strcmp(argv[1], "menu") != 0)
    return usage();
  if ((line && (argc < 3 || argc > 4)) || (!line && argc > 3))
    return usage();
  const int bytes = answerBytes(argv[line ? 3 : 2], line ? 66 : 100);
  int book = -1;
  long records = 0;
  struct stat status;
  if (line) {
    book = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (book < 0 || fstat(book, &status) != 0 || status.st_size < recordBytes * pageRecords) {
      fprintf(stderr, "keyfloor: %s: no book of %d records\n", argv[2], pageRecords);
      return 1;
    }
    records = (long)(status.st_size / recordBytes);
  }
  if (bytes < 0)
    return usage();
  rawMode();
  static const char firstScreen[] = "\x1b[H\x1b[2Jkeyfloor";
  if (write(STDOUT_FILENO, firstScreen, sizeof firstScreen - 1) < 0)
    return 1;
  char key[64];
  char record[recordBytes] = {0};
  char answer[maxAnswer];
  makeAnswer(answer, bytes);
  long top = 0;
  while (read(STDIN_FILENO, key, sizeof key) > 0) {
    if (line) {
      for (long r = top; r < top + pageRecords; ++r) {
        if (pread(book, record, recordBytes, (off_t)(r * recordBytes)) != recordBytes)
          return 1;
      }
      top = (top + 1) % (records - pageRecords + 1);
    }
    if (write(STDOUT_FILENO, answer, (size_t)bytes) != bytes)
      return 1;
  }
  return 0;
}
