#pragma once

/// The function a worker runs with its end of the socket.
using reader_function = void (*)(int channel);

/// The reader: what a worker runs, from the module that holds the image library. The module is
/// loaded at the first call, before the first worker starts, so that every worker shares it and
/// a run that never starts one never loads the image library. Null, after a line on standard
/// error saying why, when it cannot be loaded.
reader_function reader_entry();
