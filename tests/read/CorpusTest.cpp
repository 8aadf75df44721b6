// The sample files gathered from other projects: each is either read and matches the picture
// its source ships beside it, or fails with the code its header calls for. The expected
// outcome of each file comes from the corpus index, which classifies every header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/read/PeerTools.h"
#include "tests/read/ReadHarness.h"

namespace {

namespace fs = std::filesystem;
using tgatest::Bytes;
using tgatest::ReadOutcome;

const fs::path kCorpus = TGA_CORPUS_DIR;

struct Entry {
    std::string verdict;    // "ok", "CannotRead: ...", "BadParameters: ...", "ReadData..."
    std::string reference;  // the reference picture named by the index, if any
};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The table of all files: the path in the first column, the verdict on the file in the 17th,
// the reference picture in the 19th.
std::map<std::string, Entry> ReadIndex() {
    std::map<std::string, Entry> entries;
    std::ifstream index(kCorpus / "INDEX.md");
    std::string line;
    while (std::getline(index, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        std::string cell;
        while (std::getline(row, cell, '|'))
            cells.push_back(Trim(cell));
        bool tga = cells.size() >= 20 && (cells[1].find(".tga") != std::string::npos ||
                                          cells[1].find(".TGA") != std::string::npos);
        if (!tga) {
            continue;
        }
        std::string reference = cells[19].substr(0, cells[19].find(':'));
        entries[cells[1]] = {cells[17], reference};
    }
    return entries;
}

std::vector<int16_t> CodesFor(const std::string& verdict) {
    if (verdict == "ok") return {0};
    if (verdict.rfind("CannotRead", 0) == 0) return {tgatest::kErrCannotRead};
    if (verdict.rfind("BadParameters", 0) == 0) return {tgatest::kErrBadParameters};
    if (verdict.rfind("ReadData/Eof", 0) == 0) return {tgatest::kErrReadData, tgatest::kErrEof};
    if (verdict.rfind("ReadData", 0) == 0) return {tgatest::kErrReadData};
    return {};
}

Bytes Load(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The reference picture's pixels as RGBA, decoded by Pillow or else ImageMagick.
bool DecodePicture(const fs::path& png, Bytes* rgba) {
    if (tgatest::PillowPresent()) {
        return tgatest::RunCapture(std::string(tgatest::kPython) +
                                       " -c 'import sys; from PIL import Image; "
                                       "sys.stdout.buffer.write(Image.open(sys.argv[1])"
                                       ".convert(\"RGBA\").tobytes())' " +
                                       png.string(),
                                   rgba);
    }
    return tgatest::Executable(tgatest::kImageMagick) &&
           tgatest::RunCapture(
               std::string(tgatest::kImageMagick) + " png:" + png.string() + " -depth 8 rgba:-",
               rgba);
}

fs::path FindReference(const fs::path& tga, const std::string& named) {
    std::vector<fs::path> candidates;
    for (const std::string& name : {named, tga.stem().string() + ".png"}) {
        if (name.empty()) continue;
        candidates.push_back(tga.parent_path() / name);
        candidates.push_back(tga.parent_path().parent_path() / "reference" / name);
    }
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(candidate)) return candidate;
    }
    return {};
}

// tinytga ships raw dumps of its logo: grey bytes, blue-green-red... as named below.
Bytes LogoReference(const fs::path& tga, const Bytes& header) {
    std::string name = tga.filename().string();
    if (name.rfind("logo_", 0) != 0) return {};
    uint8_t type = header[2] & 7, depth = header[16], entry = header[7];
    Bytes rgba;
    if (type == 3) {
        for (uint8_t v : Load(tga.parent_path() / "logo_gray8.raw"))
            rgba.insert(rgba.end(), {v, v, v, 255});
    } else if (depth == 24 || entry == 24) {
        Bytes raw = Load(tga.parent_path() / "logo_rgb888.raw");
        for (size_t i = 0; i + 2 < raw.size(); i += 3)
            rgba.insert(rgba.end(), {raw[i], raw[i + 1], raw[i + 2], 255});
    } else {
        Bytes raw = Load(tga.parent_path() / "logo_rgb555.raw");
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            uint32_t word = uint32_t(raw[i]) | uint32_t(raw[i + 1]) << 8;
            auto widen = [](uint32_t c) { return uint8_t(c << 3 | c >> 2); };
            rgba.insert(rgba.end(),
                        {widen(word >> 10 & 31), widen(word >> 5 & 31), widen(word & 31), 255});
        }
    }
    return rgba;
}

TEST(Corpus, EveryFileMatchesItsReferenceOrFailsAsItsHeaderCallsFor) {
    if (!fs::is_regular_file(kCorpus / "INDEX.md")) GTEST_SKIP() << "no corpus at " << kCorpus;
    const std::map<std::string, Entry> index = ReadIndex();
    ASSERT_FALSE(index.empty());
    int compared = 0;
    for (const auto& [name, entry] : index) {
        SCOPED_TRACE(name + " (" + entry.verdict + ")");
        fs::path path = kCorpus / name;
        ASSERT_TRUE(fs::is_regular_file(path));
        Bytes file = Load(path);
        ReadOutcome outcome = tgatest::ReadThroughHost(file);
        std::vector<int16_t> codes = CodesFor(entry.verdict);
        ASSERT_FALSE(codes.empty()) << "an unknown verdict";
        EXPECT_NE(std::find(codes.begin(), codes.end(), outcome.code), codes.end())
            << "code " << outcome.code;
        EXPECT_EQ(outcome.liveHandles, 0u);
        EXPECT_EQ(outcome.liveBuffers, 0u);
        if (outcome.code != 0) continue;

        Bytes reference = LogoReference(path, file);
        fs::path picture = FindReference(path, entry.reference);
        if (reference.empty() && !picture.empty() && !DecodePicture(picture, &reference)) {
            continue;
        }
        if (reference.empty()) continue;
        // Values widened from 5 bits may be off by one in other decoders; alpha is compared
        // nowhere, as the sources disagree about it.
        bool fiveBits = file[16] == 16 || ((file[2] & 7) == 1 && (file[7] == 15 || file[7] == 16));
        int tolerance = fiveBits ? 1 : 0;
        Bytes ours = tgatest::AsRgb(outcome);
        ASSERT_EQ(reference.size() / 4, ours.size() / 3) << "reference " << picture;
        int worst = 0;
        for (size_t k = 0; k < ours.size() / 3; ++k) {
            for (int j = 0; j < 3; ++j)
                worst = std::max(worst, std::abs(ours[3 * k + j] - reference[4 * k + j]));
        }
        EXPECT_LE(worst, tolerance)
            << "reference " << (picture.empty() ? "raw dump" : picture.string());
        ++compared;
    }
    RecordProperty("filesCompared", compared);
    EXPECT_GT(compared, 0);
}

}  // namespace
