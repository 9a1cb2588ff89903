/*
 * Runs kestu on a copied DOS program and reads back what it leaves. A run clears the old shots,
 * builds one shell command from the settings, script and extra environment, and returns the exit
 * status with both output streams. The BMP and WAV readers load a whole file into a string and
 * check its header and size before they take pixels or samples from it, giving false and a reason
 * when a check fails.
 */
#include "dos_run.h"

#include <cstring>

namespace kestu_test {

namespace {

// Goes from the highest byte down, so 78 56 34 12 gives 12345678h. The cast to an unsigned byte
// keeps a char of 80h or more from spreading its sign over the higher bits.
std::uint32_t le32(const std::string &b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

std::uint16_t le16(const std::string &b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

} // namespace

dos_program_folder::dos_program_folder(const std::string &name) : program(name) {
    folder.write(program, read_file(std::string(KESTU_TEST_DOS_DIR) + "/" + program));
}

dos_run_result dos_program_folder::run(const std::string &script,
                                       const std::vector<std::string> &env) {
    // Shots of an earlier run are deleted, so that a test cannot read a stale one.
    const std::string shots = folder.path("shots");
    (void)run_command("rm -rf " + shell_quote(shots));
    folder.make_folder("shots");
    // The host's own KESTU_VCLOCK is removed first; otherwise it would reach the run even with
    // virtual_clock off.
    std::string settings = "env -u KESTU_VCLOCK SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                           "KESTU_NO_AUDIO=1 KESTU_RENDERER=vga KESTU_DOS_PROGRAM=" +
                           shell_quote(program) + " KESTU_SHOTS=" + shell_quote(shots);
    if (virtual_clock) settings += " KESTU_VCLOCK=1";
    if (!script.empty())
        settings += " KESTU_SCRIPT=" + shell_quote(folder.write("script.txt", script));
    // These come last, and env lets the last setting of a name win, so a test can override the
    // defaults above.
    for (const std::string &e : env) settings += " " + shell_quote(e);
    const std::string out = folder.path("out.txt");
    const std::string command = "cd " + shell_quote(folder.root) + " && " + settings + " " +
                                shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu") + " " +
                                shell_quote(folder.root) + " </dev/null >" + shell_quote(out);
    const run_result r = run_command(command);
    return {r.status, read_file(out), r.err};
}

std::uint32_t bmp_image::rgb(int x, int y) const {
    const std::size_t i = static_cast<std::size_t>(y) * width + x;
    return (bits == 8 ? palette[index[i]] : argb[i]) & 0x00FFFFFFu;
}

bool read_bmp(const std::string &path, bmp_image &image, std::string &why) {
    const std::string b = read_file(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        why = path + ": not a BMP";
        return false;
    }
    const std::uint32_t data = le32(b, 10);
    const int width = static_cast<int>(le32(b, 18));
    const int height = static_cast<int>(le32(b, 22));
    const int bits = le16(b, 28);
    // A negative height, which marks a top-down BMP, is refused, since the copy below counts on
    // bottom-up rows.
    if (width <= 0 || height <= 0 || (bits != 8 && bits != 32)) {
        why = path + ": unexpected size or depth";
        return false;
    }
    // Rows of 8-bit pixels are padded to a multiple of four bytes: width 5 takes (5 + 3) / 4 * 4 =
    // 8. Rows of 32-bit pixels need no padding.
    const std::size_t row = bits == 8 ? (static_cast<std::size_t>(width) + 3) / 4 * 4
                                      : static_cast<std::size_t>(width) * 4;
    // The palette of 256 four-byte entries follows the 54-byte header. The image is changed only
    // after this check, so a refused file leaves it as it was.
    if (data + row * height > b.size() || (bits == 8 && 54 + 1024 > b.size())) {
        why = path + ": truncated";
        return false;
    }
    image.width = width;
    image.height = height;
    image.bits = bits;
    image.palette.clear();
    image.index.clear();
    image.argb.clear();
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) image.palette.push_back(le32(b, 54 + 4 * i));
        image.index.resize(static_cast<std::size_t>(width) * height);
    } else {
        image.argb.resize(static_cast<std::size_t>(width) * height);
    }
    for (int y = 0; y < height; ++y) {
        // In an image 200 high, y 0 is read from stored row 199.
        const std::size_t from = data + row * (height - 1 - y); // bottom-up rows
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (bits == 8)
                image.index[i] = static_cast<std::uint8_t>(b[from + x]);
            else
                image.argb[i] = le32(b, from + 4 * static_cast<std::size_t>(x));
        }
    }
    return true;
}

bool read_wav(const std::string &path, wav_capture &wav, std::string &why) {
    const std::string b = read_file(path);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        why = path + ": not a WAV file";
        return false;
    }
    if (le16(b, 22) != 1 || le16(b, 34) != 16) {
        why = path + ": not 16-bit mono";
        return false;
    }
    wav.rate = static_cast<int>(le32(b, 24));
    const std::uint32_t data_bytes = le32(b, 40);
    // Widened before the addition, so that a huge claimed size does not wrap past the check where
    // size_t has 64 bits.
    if (44 + static_cast<std::size_t>(data_bytes) > b.size()) {
        why = path + ": the header claims more samples than the file holds";
        return false;
    }
    // An odd last byte is dropped.
    wav.samples.resize(data_bytes / 2);
    for (std::size_t i = 0; i < wav.samples.size(); ++i)
        wav.samples[i] = static_cast<std::int16_t>(le16(b, 44 + 2 * i));
    return true;
}

std::uint32_t fnv1a(const std::string &bytes) {
    std::uint32_t h = 0x811C9DC5u;
    // The unsigned loop variable keeps bytes of 80h and up from being sign-extended into the hash.
    // Empty input gives the starting value.
    for (unsigned char c : bytes) h = (h ^ c) * 0x01000193u;
    return h;
}

} // namespace kestu_test
