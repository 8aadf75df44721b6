#include "tgahost/cli/formats/png/PngDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tgahost::cli {
namespace {

// How far back deflate may look: the dictionary of every piece but the first.
constexpr size_t kWindowBytes = size_t(32) << 10;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
// The PNG filter types, in the order in which a tie is settled.
constexpr int kFilterCount = 5;

// The size of a filtered byte as the filter choice weighs it: its distance from zero, taken as
// a signed value.
inline uint32_t Weight(uint8_t v) {
    return v < 128 ? v : 256u - v;
}

inline uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The filters of PNG: the byte at i of a row from the raw bytes of the row (`row`), of the row
// above (`prior`, zeros above the first row), `back` bytes (a pixel) to the left; to the left of
// the first pixel, zeros. Each reads the raw rows only, so that a loop over a row runs on whole
// vectors.
enum Filter { kNone, kSub, kUp, kAverage, kPaeth };

template <int F>
inline uint8_t Filtered(const uint8_t* row, const uint8_t* prior, size_t i, size_t back,
                        bool first) {
    const int left = first ? 0 : row[i - back];
    const int upLeft = first ? 0 : prior[i - back];
    if constexpr (F == kNone) return row[i];
    if constexpr (F == kSub) return uint8_t(row[i] - left);
    if constexpr (F == kUp) return uint8_t(row[i] - prior[i]);
    if constexpr (F == kAverage) return uint8_t(row[i] - ((left + prior[i]) >> 1));
    return uint8_t(row[i] - Paeth(left, prior[i], upLeft));
}

// The weight of the row through filter F.
template <int F>
uint32_t Weigh(const uint8_t* row, const uint8_t* prior, size_t n, size_t back) {
    uint32_t sum = 0;
    for (size_t i = 0; i < back; ++i)
        sum += Weight(Filtered<F>(row, prior, i, back, true));
    for (size_t i = back; i < n; ++i)
        sum += Weight(Filtered<F>(row, prior, i, back, false));
    return sum;
}

template <int F>
void Apply(const uint8_t* row, const uint8_t* prior, size_t n, size_t back, uint8_t* out) {
    for (size_t i = 0; i < back; ++i)
        out[i] = Filtered<F>(row, prior, i, back, true);
    for (size_t i = back; i < n; ++i)
        out[i] = Filtered<F>(row, prior, i, back, false);
}

// The row filtered where it lies, after its filter type in row[-1]: the type whose bytes weigh
// least, the first of the lightest on a tie. `scratch` holds a row.
void FilterRow(uint8_t* row, const uint8_t* prior, size_t n, size_t pixelBytes, uint8_t* scratch) {
    const size_t back = std::min(pixelBytes, n);
    const uint32_t sums[kFilterCount] = {
        Weigh<kNone>(row, prior, n, back), Weigh<kSub>(row, prior, n, back),
        Weigh<kUp>(row, prior, n, back), Weigh<kAverage>(row, prior, n, back),
        Weigh<kPaeth>(row, prior, n, back)};
    int best = kNone;
    for (int f = kSub; f < kFilterCount; ++f) {
        if (sums[f] < sums[best]) best = f;
    }
    row[-1] = uint8_t(best);
    if (best == kNone) return;
    switch (best) {
        case kSub:
            Apply<kSub>(row, prior, n, back, scratch);
            break;
        case kUp:
            Apply<kUp>(row, prior, n, back, scratch);
            break;
        case kAverage:
            Apply<kAverage>(row, prior, n, back, scratch);
            break;
        default:
            Apply<kPaeth>(row, prior, n, back, scratch);
            break;
    }
    std::memcpy(row, scratch, n);
}

// The two bytes that open a zlib stream of kPngDeflateLevel: deflate, a 32 KiB window, and
// the level's class, with the check bits that make them a multiple of 31.
void ZlibHeader(uint8_t out[2]) {
    const int levelClass = kPngDeflateLevel < 2    ? 0
                           : kPngDeflateLevel < 6  ? 1
                           : kPngDeflateLevel == 6 ? 2
                                                   : 3;
    const unsigned header = (0x78u << 8) | unsigned(levelClass) << 6;
    out[0] = uint8_t(header >> 8);
    out[1] = uint8_t(header + (31 - header % 31) % 31);
}

}  // namespace

struct PngDeflate::Piece {
    enum class State { kFree, kFilling, kQueued, kDone };
    State state = State::kFree;  // under the mutex once queued
    int index = 0;
    int firstRow = 0;
    int rowCount = 0;
    int heldBefore = 0;  // raw rows before firstRow at the front of `rows`
    int filled = 0;
    // The rows, each after a byte for its filter type: raw as they come, then filtered in
    // place but for the first, which only lies above the next.
    std::vector<uint8_t> rows;
    std::vector<uint8_t> out;  // the piece's part of the stream
    uint32_t adler = 1;        // of the piece's filtered bytes
    size_t filteredBytes = 0;
    std::string error;
};

struct PngDeflate::Worker {
    z_stream stream{};
    bool started = false;
    std::vector<uint8_t> scratch;  // a row through the filter chosen
    std::vector<uint8_t> zeros;    // the row above the first, for the first piece
    ~Worker() {
        if (started) deflateEnd(&stream);
    }
};

PngDeflate::PngDeflate(size_t rowBytes, int pixelBytes, int rows, int threads, Output output)
    : rowBytes_(rowBytes),
      pixelBytes_(std::max(1, pixelBytes)),
      rows_(std::max(0, rows)),
      output_(std::move(output)) {
    const size_t filteredRow = rowBytes_ + 1;
    pieceRows_ =
        int(std::clamp<size_t>(kPngPieceBytes / filteredRow, 1, size_t(std::max(1, rows_))));
    pieceCount_ = std::max(1, (rows_ + pieceRows_ - 1) / pieceRows_);
    contextRows_ = int(std::min<size_t>((kWindowBytes + filteredRow - 1) / filteredRow,
                                        size_t(std::max(1, rows_))));
    threads = std::clamp(threads, 1, pieceCount_);
    // Each thread busy with a piece, one being filled and one done ahead of its turn.
    const int slots = threads == 1 ? 1 : threads + 2;
    for (int i = 0; i < slots; ++i)
        slots_.push_back(std::make_unique<Piece>());
    workers_.push_back(std::make_unique<Worker>());
    if (threads == 1) return;
    workers_.clear();
    for (int i = 0; i < threads; ++i) {
        workers_.push_back(std::make_unique<Worker>());
        try {
            threads_.emplace_back(&PngDeflate::Work, this, workers_.back().get());
        } catch (const std::system_error&) {
            // Fewer threads give the same bytes.
            workers_.pop_back();
            break;
        }
    }
    if (threads_.empty()) {
        workers_.push_back(std::make_unique<Worker>());
        slots_.resize(1);
    }
}

PngDeflate::~PngDeflate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

bool PngDeflate::Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
}

bool PngDeflate::Free(const Piece& piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    return piece.state == Piece::State::kFree;
}

PngDeflate::Piece* PngDeflate::StartPiece(int index) {
    Piece* piece = slots_[size_t(index) % slots_.size()].get();
    // The slot's last piece is written before this one is filled.
    while (!Free(*piece)) {
        if (!WriteDone(true)) return nullptr;
    }
    piece->state = Piece::State::kFilling;
    piece->index = index;
    piece->firstRow = index * pieceRows_;
    piece->rowCount = std::min(pieceRows_, rows_ - piece->firstRow);
    piece->heldBefore = std::min(piece->firstRow, contextRows_ + 1);
    piece->filled = 0;
    piece->error.clear();
    const size_t stride = rowBytes_ + 1;
    piece->rows.resize(size_t(piece->heldBefore + piece->rowCount) * stride);
    const size_t held = size_t(piece->heldBefore) * stride;
    if (held > 0) std::memcpy(piece->rows.data(), tail_.data() + tail_.size() - held, held);
    return piece;
}

bool PngDeflate::Put(const uint8_t* row) {
    if (!error_.empty()) return false;
    if (nextRow_ >= rows_) return Fail("more rows than the image holds");
    if (filling_ == nullptr) {
        filling_ = StartPiece(nextRow_ / pieceRows_);
        if (filling_ == nullptr) return false;
    }
    Piece& piece = *filling_;
    const size_t stride = rowBytes_ + 1;
    std::memcpy(piece.rows.data() + size_t(piece.heldBefore + piece.filled) * stride + 1, row,
                rowBytes_);
    ++piece.filled;
    ++nextRow_;
    if (piece.filled < piece.rowCount) return true;
    // The rows that the next piece filters before its own.
    const size_t keep = std::min(piece.rows.size(), size_t(contextRows_ + 1) * stride);
    tail_.assign(piece.rows.end() - std::ptrdiff_t(keep), piece.rows.end());
    filling_ = nullptr;
    Queue(&piece);
    return WriteDone(false);
}

void PngDeflate::Queue(Piece* piece) {
    ++queuedCount_;
    if (threads_.empty()) {
        Compress(*piece, *workers_.front());
        piece->state = Piece::State::kDone;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        piece->state = Piece::State::kQueued;
        queue_.push_back(piece);
    }
    queued_.notify_one();
}

bool PngDeflate::WriteDone(bool wait) {
    while (error_.empty() && nextWrite_ < queuedCount_) {
        Piece& piece = *slots_[size_t(nextWrite_) % slots_.size()];
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (piece.state != Piece::State::kDone) {
                if (!wait) return true;
                done_.wait(lock, [&piece] { return piece.state == Piece::State::kDone; });
            }
        }
        wait = false;
        if (!piece.error.empty()) return Fail(piece.error);
        adler_ = piece.index == 0
                     ? piece.adler
                     : uint32_t(adler32_combine(adler_, piece.adler, z_off_t(piece.filteredBytes)));
        if (piece.index == pieceCount_ - 1) {
            for (int shift = 24; shift >= 0; shift -= 8)
                piece.out.push_back(uint8_t(adler_ >> shift));
        }
        if (!output_(piece.out.data(), piece.out.size()))
            return Fail("the image data could not be written");
        piece.state = Piece::State::kFree;
        ++nextWrite_;
    }
    return error_.empty();
}

bool PngDeflate::Finish() {
    if (!error_.empty()) return false;
    if (nextRow_ != rows_ || rows_ == 0) return Fail("fewer rows than the image holds");
    while (nextWrite_ < pieceCount_) {
        if (!WriteDone(true)) return false;
    }
    return true;
}

void PngDeflate::Work(Worker* worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        Piece* piece = queue_.front();
        queue_.pop_front();
        lock.unlock();
        Compress(*piece, *worker);
        lock.lock();
        piece->state = Piece::State::kDone;
        done_.notify_all();
    }
}

void PngDeflate::Compress(Piece& piece, Worker& worker) {
    const size_t n = rowBytes_;
    const size_t stride = n + 1;
    if (!worker.started) {
        if (deflateInit2(&worker.stream, kPngDeflateLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel,
                         Z_FILTERED) != Z_OK) {
            piece.error = "zlib could not start";
            return;
        }
        worker.started = true;
        worker.scratch.resize(n);
    }
    // The rows before the piece that make up its dictionary, then its own, filtered in place
    // from the bottom up, so that each row's raw bytes are still there for the row below.
    const int firstFiltered = std::max(0, piece.firstRow - contextRows_);
    const int rowsTop = piece.firstRow - piece.heldBefore;
    uint8_t* const rows = piece.rows.data();
    for (int r = piece.firstRow + piece.rowCount - 1; r >= firstFiltered; --r) {
        uint8_t* slot = rows + size_t(r - rowsTop) * stride;
        if (r == 0) worker.zeros.assign(n, 0);
        const uint8_t* prior = r == 0 ? worker.zeros.data() : slot + 1 - stride;
        FilterRow(slot + 1, prior, n, size_t(pixelBytes_), worker.scratch.data());
    }
    const size_t contextBytes = size_t(piece.firstRow - firstFiltered) * stride;
    const uint8_t* input = rows + size_t(piece.firstRow - rowsTop) * stride;
    const size_t inputBytes = size_t(piece.rowCount) * stride;
    piece.filteredBytes = inputBytes;
    piece.adler = uint32_t(adler32(adler32(0, nullptr, 0), input, uInt(inputBytes)));

    z_stream& stream = worker.stream;
    if (deflateReset(&stream) != Z_OK) {
        piece.error = "zlib failed";
        return;
    }
    const size_t dictionary = std::min(contextBytes, kWindowBytes);
    if (dictionary > 0 &&
        deflateSetDictionary(&stream, input - dictionary, uInt(dictionary)) != Z_OK) {
        piece.error = "zlib refused the dictionary";
        return;
    }
    const bool last = piece.index == pieceCount_ - 1;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t used = 0;
    piece.out.resize(2 + deflateBound(&stream, uLong(inputBytes)) + 16);
    if (piece.index == 0) {
        ZlibHeader(piece.out.data());
        used = 2;
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = uInt(inputBytes);
    while (true) {
        if (used == piece.out.size()) piece.out.resize(piece.out.size() * 2);
        stream.next_out = piece.out.data() + used;
        stream.avail_out = uInt(piece.out.size() - used);
        const int result = deflate(&stream, flush);
        used = piece.out.size() - stream.avail_out;
        if (result == Z_STREAM_ERROR) {
            piece.error = "zlib failed";
            return;
        }
        const bool complete =
            last ? result == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0;
        if (complete) break;
    }
    piece.out.erase(piece.out.begin() + std::ptrdiff_t(used), piece.out.end());
}

}  // namespace tgahost::cli
