// The image data of a PNG file: rows filtered and deflated into one zlib stream, in pieces on
// several threads. Each piece is a fixed run of rows, filtered row by row and deflated on its
// own with the 32 KiB of filtered bytes before it as its dictionary, and ended with a flush to
// a byte boundary (the last with the stream's end), so that the pieces join into one stream
// that compresses nearly as well as a single one; the checksum is combined from the pieces'.
// The pieces come out in order as they are done, with a few of them in flight at a time.
//
// The bytes depend on the image and the piece size only, never on the number of threads or the
// order in which the threads finish: a picture gives the same file on any machine.
//
// Only zlib and the standard library's threads: this builds wherever the program does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tgahost::cli {

// The rows of filtered bytes (about) that one piece holds, rounded down to whole rows, at least
// one row. Part of what the output's bytes depend on.
inline constexpr size_t kPngPieceBytes = size_t(128) << 10;
// The zlib level of the image data.
inline constexpr int kPngDeflateLevel = 6;

class PngDeflate {
  public:
    // Receives the stream's bytes, in order, a piece at a time, always on the thread that calls
    // Put and Finish; returns false when they cannot be written, which stops the work.
    using Output = std::function<bool(const uint8_t* bytes, size_t size)>;

    // `rows` rows of `rowBytes` bytes of 8-bit samples, `pixelBytes` bytes a pixel (the
    // distance that the filters look back); `threads` at least 1 (1: all on the caller's
    // thread).
    PngDeflate(size_t rowBytes, int pixelBytes, int rows, int threads, Output output);
    ~PngDeflate();
    PngDeflate(const PngDeflate&) = delete;
    PngDeflate& operator=(const PngDeflate&) = delete;

    // The next row, top down. Writes the pieces done so far; waits while every piece is in
    // flight. False after a failure (error() says which).
    bool Put(const uint8_t* row);
    // After the last row: writes the rest of the stream.
    bool Finish();

    const std::string& error() const { return error_; }

  private:
    struct Piece;
    struct Worker;

    bool Free(const Piece& piece);
    Piece* StartPiece(int index);
    void Queue(Piece* piece);
    // Writes the pieces that are done, in order; with `wait`, waits for the next one first.
    bool WriteDone(bool wait);
    void Compress(Piece& piece, Worker& worker);
    void Work(Worker* worker);
    bool Fail(const std::string& message);

    const size_t rowBytes_;
    const int pixelBytes_;
    const int rows_;
    const Output output_;
    int pieceRows_ = 1;
    int pieceCount_ = 1;
    int contextRows_ = 0;  // rows before a piece filtered for its dictionary
    std::string error_;

    std::vector<std::unique_ptr<Piece>> slots_;
    std::vector<std::unique_ptr<Worker>> workers_;  // one, with no thread, for threads = 1
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable queued_;  // a piece to compress, or the end
    std::condition_variable done_;    // a piece compressed
    std::deque<Piece*> queue_;
    bool stopping_ = false;

    Piece* filling_ = nullptr;   // the piece that takes the next rows
    int nextRow_ = 0;            // of the image
    int queuedCount_ = 0;        // pieces given to the threads
    int nextWrite_ = 0;          // the index of the next piece to write
    std::vector<uint8_t> tail_;  // the last raw rows of the piece last filled
    uint32_t adler_ = 1;         // of the pieces written so far
};

}  // namespace tgahost::cli
