/*
 * Builds test fixtures as bytes in memory and runs the built tool in a controlled child process.
 * FreeImage draws and encodes images, libexif builds EXIF blocks that are spliced into JPEGs as
 * APP1 segments, and libtiff writes dated TIFFs. Other helpers patch headers byte by byte to make
 * frames the decoder refuses, or PNGs that claim huge sizes. start_tool forks a child with a clean
 * environment and redirects its standard streams to files in a private temp_dir; finish_tool waits
 * for it, killing it after a timeout, then reads those files back, so the temp_dir must live until
 * then.
 */
#include "fixtures.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

// mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only access; an
// empty TMPDIR counts as unset.
temp_dir::temp_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/shottime-test-XXXXXX";
  char* made = mkdtemp(templ.data());
  if (made == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = made;
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  // Owner permissions are restored first so remove_all can enter a top folder a test made
  // read-only; errors are swallowed so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {

exif_tag ascii_tag(ExifIfd ifd, ExifTag tag, const std::string& value) {
  return {ifd, tag, value};
}

// Red rises by 16 per column and green by 16 per row, wrapping at 256, so the pattern repeats
// every 16 pixels: x = 17 gives 272, stored as 16.
FIBITMAP* gradient(int width, int height) {
  FIBITMAP* image = FreeImage_Allocate(width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(image, y);
    for (int x = 0; x < width; ++x) {
      line[3 * static_cast<std::ptrdiff_t>(x)] = static_cast<BYTE>(x * 16);
      line[3 * x + 1] = static_cast<BYTE>(y * 16);
      line[3 * x + 2] = 128;
    }
  }
  return image;
}

}  // namespace

// The bytes are copied out of FreeImage's memory stream before it is closed, because AcquireMemory
// only lends a pointer into that stream.
std::string encode(FIBITMAP* image, int format, int flags) {
  FIMEMORY* memory = FreeImage_OpenMemory();
  FreeImage_SaveToMemory(static_cast<FREE_IMAGE_FORMAT>(format), image, memory, flags);
  BYTE* data = nullptr;
  DWORD size = 0;
  FreeImage_AcquireMemory(memory, &data, &size);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FreeImage_CloseMemory(memory);
  return bytes;
}

// DateTime goes in IFD 0, while the two below go in the EXIF sub-directory, matching where the
// library reads each of them.
exif_tag date_time(const std::string& value) {
  return ascii_tag(EXIF_IFD_0, EXIF_TAG_DATE_TIME, value);
}
exif_tag date_time_original(const std::string& value) {
  return ascii_tag(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, value);
}
exif_tag date_time_digitized(const std::string& value) {
  return ascii_tag(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_DIGITIZED, value);
}

std::string plain_jpeg(int width, int height) {
  FIBITMAP* image = gradient(width, height);
  std::string bytes = encode(image, FIF_JPEG, JPEG_QUALITYNORMAL);
  FreeImage_Unload(image);
  return bytes;
}

std::string noisy_jpeg(int width, int height, int flags, int bits_per_pixel) {
  FIBITMAP* image = FreeImage_Allocate(width, height, 24);
  // A fixed seed makes every call produce the same pixels, so fixtures are identical from run to
  // run. Each step of this linear congruential generator keeps bits 16 to 23 as one byte.
  unsigned seed = 1;
  for (int y = 0; y < height; ++y) {
    BYTE* line = FreeImage_GetScanLine(image, y);
    for (int x = 0; x < 3 * width; ++x) {
      seed = seed * 1103515245u + 12345u;
      line[x] = static_cast<BYTE>(seed >> 16);
    }
  }
  if (bits_per_pixel == 8) {
    // The greyscale conversion gives the encoder one component, so the JPEG has a single-component
    // frame.
    FIBITMAP* grey = FreeImage_ConvertToGreyscale(image);
    FreeImage_Unload(image);
    image = grey;
  }
  std::string bytes = encode(image, FIF_JPEG, JPEG_QUALITYNORMAL | flags);
  FreeImage_Unload(image);
  return bytes;
}

std::string with_fractional_sampling(std::string jpeg) {
  // In a frame header, byte 11 is the first component's sampling byte and byte 14 the second's,
  // high nibble horizontal; 0x31 is 3x1 and 0x21 is 2x1.
  const std::size_t frame = std::min(jpeg.find("\xFF\xC0"), jpeg.find("\xFF\xC2"));
  if (frame == std::string::npos) {
    throw std::invalid_argument("not a baseline or progressive JPEG");
  }
  jpeg[frame + 11] = '\x31';
  jpeg[frame + 14] = '\x21';
  return jpeg;
}

std::string image_in_format(int format) {
  FIBITMAP* image = gradient(16, 16);
  std::string bytes = encode(image, static_cast<FREE_IMAGE_FORMAT>(format), 0);
  FreeImage_Unload(image);
  return bytes;
}

std::string tiff_with_date_time(const std::string& value) {
  // Written with libtiff: FreeImage's TIFF writer leaves the date out.
  temp_dir dir;
  const std::string path = dir / "image.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  const uint32_t size = 16;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, size);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, size);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, size);
  TIFFSetField(tiff, TIFFTAG_DATETIME, value.c_str());
  unsigned char row[size];
  for (uint32_t y = 0; y < size; ++y) {
    // Row y is filled with y * 16, so the 16 rows run from 0 to 240.
    std::memset(row, static_cast<int>(y * 16), sizeof row);
    TIFFWriteScanline(tiff, row, y, 0);
  }
  TIFFClose(tiff);
  return read_file(path);
}

std::string with_exif(const std::string& jpeg, const std::vector<exif_tag>& tags) {
  ExifMem* mem = exif_mem_new_default();
  ExifData* data = exif_data_new_mem(mem);
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
  // Keep the values exactly as the test gives them.
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  for (const exif_tag& t : tags) {
    ExifEntry* entry = exif_entry_new_mem(mem);
    entry->tag = t.tag;
    entry->format = EXIF_FORMAT_ASCII;
    // Both the component count and the byte size include the terminating NUL, so "2024:07:14
    // 16:42:08" (19 characters) is stored as 20 bytes.
    entry->components = t.value.size() + 1;
    entry->size = static_cast<unsigned>(t.value.size() + 1);
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, entry->size));
    std::memcpy(entry->data, t.value.c_str(), entry->size);
    exif_content_add_entry(data->ifd[t.ifd], entry);
    // The directory holds its own reference after the add, so this drops only the local one.
    exif_entry_unref(entry);
  }
  unsigned char* block = nullptr;
  unsigned int block_size = 0;
  exif_data_save_data(data, &block, &block_size);
  exif_data_unref(data);
  exif_mem_unref(mem);

  // An APP1 segment right after the start-of-image marker, as cameras write it.
  const unsigned length = block_size + 2;
  std::string out = jpeg.substr(0, 2);
  out += '\xFF';
  out += '\xE1';
  out += static_cast<char>(length >> 8);
  out += static_cast<char>(length & 0xFF);
  out.append(reinterpret_cast<const char*>(block), block_size);
  out += jpeg.substr(2);
  std::free(block);
  return out;
}

// The same splice as in with_exif, with caller-supplied bytes and no check of their contents,
// which lets tests build broken EXIF blocks.
std::string with_app1(const std::string& jpeg, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xE1" + static_cast<char>(length >> 8) +
         static_cast<char>(length & 0xFF) + payload + jpeg.substr(2);
}

namespace {

// The quantisation and Huffman tables of a small JPEG, to build other frames with.
std::string jpeg_tables(const std::string& jpeg) {
  // The walk starts after the two-byte start-of-image marker and steps from segment to segment by
  // each stored length. It stops at the first scan, keeping only the quantisation (0xDB) and
  // Huffman (0xC4) segments.
  std::string tables;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at + 1]) != 0xDA) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (marker == 0xDB || marker == 0xC4) {
      tables += jpeg.substr(at, 2 + length);
    }
    at += 2 + length;
  }
  return tables;
}

// A grey JPEG whose frame header claims 65500x65500 pixels, with a few bytes of scan.
std::string huge_frame_jpeg() {
  const std::string frame("\xFF\xC0\x00\x0B\x08\xFF\xDC\xFF\xDC\x01\x01\x11\x00", 13);
  const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  return "\xFF\xD8" + jpeg_tables(plain_jpeg()) + frame + scan + std::string(400, '\0') +
         "\xFF\xD9";
}

}  // namespace

std::string png_claiming(uint32_t width, uint32_t height) {
  std::string png = image_in_format(FIF_PNG);
  // The header chunk: its length and type at 8, its 13 bytes of data at 16, their CRC at 29.
  std::string data;
  for (const uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      data += static_cast<char>((value >> shift) & 0xFF);
    }
  }
  data += std::string("\x10\x06\0\0\0", 5);  // 16 bits, RGBA, the usual methods
  png.replace(16, 13, data);
  uint32_t crc = 0xFFFFFFFF;  // the PNG chunk CRC, over the type and the data
  // Bytes 12 to 28 are the chunk type and the 13 data bytes. This is the reflected CRC-32,
  // computed bit by bit, then inverted and stored big-endian.
  for (const char c : png.substr(12, 17)) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320 : 0);
    }
  }
  crc ^= 0xFFFFFFFF;
  for (int i = 0; i < 4; ++i) {
    png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  }
  return png;
}

// Each entry gives a file name, its bytes, how the library reacts to it, and the messages expected
// when it loads.
std::vector<hostile_file> hostile_files() {
  const std::string jpeg = plain_jpeg();
  return {
      {"exif-count.jpg",
       with_app1(jpeg, std::string("Exif\0\0II*\0\x08\0\0\0\x23\x64"
                                   "def",
                                   19)),
       hostile_effect::crash, ""},
      {"exif-header.jpg", with_app1(jpeg, std::string("Exif\0\0II*\0", 10)), hostile_effect::crash,
       ""},
      {"jpeg-xr.jpg",
       std::string("II\xBC\x01\x08\0\0\0\x01\0\x02\xBC\x01\0\x01\0\0\0\x08\0\0\0\0\0\0\0", 26),
       hostile_effect::crash, ""},
      {"cut.xbm", "#define x_width 16\n#define x_height 16\nstatic char x_bits[] = {\n0x",
       hostile_effect::hang, ""},
      {"huge-frame.jpg", huge_frame_jpeg(), hostile_effect::loads,
       "\n*** JPEG Format\nCorrupt JPEG data: premature end of data segment ***\n"},
  };
}

void write_photo(const std::string& path, const std::vector<exif_tag>& tags, int64_t mod_time) {
  // Without tags the JPEG gets no APP1 segment at all; a mod_time of 0 keeps the time the write
  // gave the file.
  write_file(path, tags.empty() ? plain_jpeg() : with_exif(plain_jpeg(), tags));
  if (mod_time != 0) {
    set_times(path, mod_time, mod_time);
  }
}

void write_file(const std::string& path, const std::string& bytes) {
  // The stream is checked after writing, so a failed open or a failed write both throw.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// timegm reads the fields as UTC, whatever TZ is, and normalises out-of-range fields; utc(1970, 1,
// 2) is 86400.
int64_t utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return timegm(&tm);
}

void set_times(const std::string& path, int64_t access_time, int64_t write_time) {
  // Nanoseconds are set to zero, so both times are exact seconds. A flags value of 0 follows
  // symbolic links.
  const struct timespec times[2] = {{access_time, 0}, {write_time, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set times of " + path);
  }
}

int64_t mod_time_of(const std::string& path) {
  struct stat st {};
  // -1 means the file could not be stat'ed, for example because it does not exist.
  return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

int64_t access_time_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_atim.tv_sec : -1;
}

scoped_tz::scoped_tz(const char* zone) {
  // The old value is copied into old_, because setenv may invalidate the pointer getenv returned.
  const char* old = std::getenv("TZ");
  had_old_ = old != nullptr;
  old_ = had_old_ ? old : "";
  setenv("TZ", zone, 1);
  // tzset makes the C library reload its zone data from the new TZ, so localtime in this process
  // sees the change at once.
  tzset();
}

scoped_tz::~scoped_tz() {
  if (had_old_) {
    setenv("TZ", old_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

namespace {

// In a private mount namespace, puts `zone_file` where the C library looks for the system's zone.
bool fake_system_zone(const std::string& zone_file) {
  // Making the root mount private keeps the bind mount inside the new namespace. Both calls need
  // privilege, so this fails for ordinary users.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount(zone_file.c_str(), "/etc/localtime", nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace

std::string tool_binary() {
  const char* copy = std::getenv("SHOTTIME_TEST_BINARY");
  // An empty SHOTTIME_TEST_BINARY counts as unset, and the path compiled in is used.
  return copy != nullptr && *copy != '\0' ? copy : SHOTTIME_BINARY;
}

bool can_fake_system_zone() {
  // The attempt runs in a child, so the new mount namespace and bind mount never touch the test
  // process.
  const pid_t child = fork();
  if (child == 0) {
    _exit(fake_system_zone("/usr/share/zoneinfo/UTC") ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

running_tool start_tool(const std::vector<std::string>& args, const run_setup& setup) {
  running_tool tool;
  tool.io = std::make_unique<temp_dir>();
  const temp_dir& io = *tool.io;
  write_file(io / "in", setup.input);
  std::vector<std::string> argv_text = {tool_binary()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // The char pointers point into argv_text, which stays alive across fork and execve in this
  // scope.
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (std::string& a : argv_text) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  // The setup's own variables come first: where a name repeats, the first one counts.
  std::vector<std::string> env_text = setup.env;
  for (const char* fixed : {"PATH=/usr/bin:/bin", "LC_ALL=C"}) {
    env_text.emplace_back(fixed);
  }
  if (!setup.unset_tz) {
    env_text.push_back("TZ=" + setup.tz);
  }
  if (const char* home = std::getenv("HOME")) {
    env_text.push_back(std::string("HOME=") + home);
  }
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (std::string& e : env_text) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // Files are opened before chdir, so a relative setup.output resolves against the test's folder
    // and not the tool's.
    const int in = open((io / "in").c_str(), O_RDONLY);
    const int out = open(setup.output.empty() ? (io / "out").c_str() : setup.output.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(setup.cwd.c_str()) != 0) {
      // Exit code 127 reports any failure in setting up the child, since no other channel reaches
      // the parent.
      _exit(127);
    }
    // The zone is faked before privileges are dropped, because the mounts need root.
    if (!setup.system_zone.empty() && !fake_system_zone(setup.system_zone)) {
      _exit(127);
    }
    // Streams are closed after the dup2 calls, so a listed stream stays closed in the tool.
    for (const int stream : setup.closed) {
      close(stream);
    }
    // The group is changed before the user, because after setuid the process may no longer change
    // its group.
    if (setup.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  tool.pid = pid;
  return tool;
}

run_result finish_tool(running_tool& tool, int timeout_seconds) {
  int status = 0;
  // Polls every 100 ms, so the timeout is timeout_seconds * 10 polls: the default of 60 seconds
  // allows 600 polls.
  for (int waited = 0; waitpid(tool.pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == timeout_seconds * 10) {
      kill(tool.pid, SIGKILL);
      waitpid(tool.pid, &status, 0);
      break;
    }
    usleep(100000);
  }
  run_result result;
  result.out = read_file(*tool.io / "out");
  result.err = read_file(*tool.io / "err");
  // A death by signal is reported as 128 plus the signal number, so a SIGKILL after the timeout
  // gives 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

run_result run_tool(const std::vector<std::string>& args, const run_setup& setup) {
  // The tool's temp_dir is removed when tool goes out of scope, after finish_tool has read its
  // output files.
  running_tool tool = start_tool(args, setup);
  return finish_tool(tool);
}
