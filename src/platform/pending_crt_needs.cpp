// What the run-time library calls in modules that are not built yet; delete each placeholder
// when its module arrives.
#include "crt_data.h"

#include "placeholder.h"

void crt_fatal_error() {
    placeholder_stop("crt_fatal_error"); // has no C function yet
}
