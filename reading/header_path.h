#pragma once

#include "reading/answer.h"

/// Answers for the photo at `path` from its header alone, without the image library, when it is a
/// baseline JPEG whose time-taken the header says for sure: one open, one read of its first
/// kilobytes (more only when the header runs past them), one close. Returns false, with `answer`
/// left alone, when the photo must go to the image library: anything else, anything unusual, a
/// file that cannot be opened or is no regular file. With `keep_open`, an answered file stays open
/// for reading and its descriptor is left in `*keep_open` (else -1), so that touching it needs no
/// second open; the caller closes it with `close_timed_file`.
bool answer_from_header(const char* path, photo_answer& answer, int* keep_open = nullptr);
