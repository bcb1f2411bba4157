// Loaded into zorabel by the tests (LD_PRELOAD) to stand for a library that complains on
// standard error while the screen is up: once the file "write-to-stderr" appears in the
// current directory, it writes one line to descriptor 2 and then creates "written".
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr char complaint[] = "foreign complaint on stderr\n";

void* waitThenWrite(void*) {
  while (access("write-to-stderr", F_OK) != 0)
    usleep(5000);
  [[maybe_unused]] const auto written = write(STDERR_FILENO, complaint, sizeof complaint - 1);
  const int done = open("written", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (done >= 0)
    close(done);
  return nullptr;
}

__attribute__((constructor)) void startWriter() {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, waitThenWrite, nullptr) == 0)
    pthread_detach(thread);
}

}  // namespace
