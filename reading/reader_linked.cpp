// The reader linked in, for the tests and fuzzers, which call the image library themselves.
#include "reading/reader.h"
#include "reading/worker.h"

reader_function reader_entry() {
  return shottime_reader_serve;
}
