/* Preloaded into the program by the end-to-end tests: appends the text of every page call the host
 * reads, one per line and in the order the event loop reads them, to $QUILLET_TEST_CALL_LOG. The
 * program itself is left as shipped; only the library call it already makes is watched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct _JSCValue JSCValue;
typedef char* (*to_string_fn)(JSCValue*);

static void append_line(const char* text) {
  static int fd = -2;
  if (fd == -2) {
    const char* path = getenv("QUILLET_TEST_CALL_LOG");
    fd = path != NULL ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }
  if (fd < 0 || text == NULL || text[0] != '{') return;
  const size_t length = strlen(text);
  char* line = malloc(length + 1);
  if (line == NULL) return;
  memcpy(line, text, length);
  line[length] = '\n';
  /* One write per line: a reader never sees half of one. */
  (void)!write(fd, line, length + 1);
  free(line);
}

char* jsc_value_to_string(JSCValue* value) {
  static to_string_fn real = NULL;
  if (real == NULL) real = (to_string_fn)dlsym(RTLD_NEXT, "jsc_value_to_string");
  char* text = real(value);
  append_line(text);
  return text;
}
