#include "report/block_reader.h"

#include <algorithm>
#include <memory>

#include "wav/flac_input.h"

namespace wexlo {

namespace {

std::string describe(const std::string& label, const std::string& what, const std::string& path, const char* cause) {
    std::string text = label + ": " + what + " " + path;
    if (cause != nullptr) text += std::string(" (") + cause + ")";
    return text;
}

// The file handed to the WAV layer, which the reader keeps a hand on to move
// on in it.
class MovableSource : public ByteSource {
public:
    explicit MovableSource(std::unique_ptr<FileSource> file) : file_(std::move(file)) {}
    std::size_t Read(void* destination, std::size_t count) override { return file_->Read(destination, count); }
    bool Seek(std::int64_t position) override { return file_->Seek(position); }
    std::int64_t Tell() const override { return file_->Tell(); }
    std::int64_t Size() const override { return file_->Size(); }

private:
    std::unique_ptr<FileSource> file_;
};

}  // namespace

bool BlockReader::open(const std::string& path, const std::string& label, std::string& error) {
    path_ = path;
    label_ = label;
    source_ = nullptr;
    bool opened = false;
    if (isFlacFile(path)) {
        // A FLAC source is read as the WAV file of its samples.
        if (auto problem = openWaveOrFlac(file_, path)) {
            error = describe(label, "couldn't open", path, problem->c_str());
            return false;
        }
        opened = true;
    } else if (std::unique_ptr<FileSource> file = FileSource::Open(path)) {
        auto movable = std::make_unique<MovableSource>(std::move(file));
        source_ = movable.get();
        opened = file_.OpenInput(std::move(movable));
    } else {
        opened = file_.OpenInput(path);  // fails, and says why
    }
    if (!opened) {
        error = describe(label, "couldn't open", path, file_.LastError());
        return false;
    }
    if (file_.channels() == 0) {
        error = describe(label, "no channels in", path, nullptr);
        return false;
    }
    frames_ = remaining_ = file_.FrameCount();
    return true;
}

bool BlockReader::read(float* values, std::size_t frames, std::string& error) {
    const std::size_t width = file_.channels();
    const std::size_t present = static_cast<std::size_t>(std::min<std::uint64_t>(frames, remaining_));
    if (present > 0 && !file_.ReadValues(values, present * width)) {
        error = describe(label_, "couldn't read", path_, file_.LastError());
        return false;
    }
    remaining_ -= present;
    std::fill(values + present * width, values + frames * width, 0.0f);
    return true;
}

bool BlockReader::skip(std::uint64_t frames, std::string& error) {
    const std::uint64_t skipped = std::min(frames, remaining_);
    if (skipped == 0) return true;
    // The samples follow one another without gaps when each frame takes the
    // bytes of its samples; otherwise they are read and dropped.
    const std::uint64_t sampleBytes = (file_.bitsPerSample() + 7u) / 8u;
    if (source_ != nullptr && sampleBytes * file_.channels() == file_.blockAlign()) {
        const auto bytes = static_cast<std::int64_t>(skipped * file_.blockAlign());
        if (!source_->Seek(source_->Tell() + bytes)) {
            error = describe(label_, "couldn't read", path_, "cannot move on in the file");
            return false;
        }
        remaining_ -= skipped;
        return true;
    }
    std::vector<float> dropped(static_cast<std::size_t>(std::min<std::uint64_t>(skipped, 4096)) * file_.channels());
    for (std::uint64_t left = skipped; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 4096));
        if (!read(dropped.data(), n, error)) return false;
        left -= n;
    }
    return true;
}

bool BlockReader::openChannel(const std::string& path, const std::string& name, std::string& error) {
    if (path.empty()) {
        error = name + ": no file given";
        return false;
    }
    if (!open(path, name, error)) return false;
    if (channels() == 1) return true;
    error = name + ": " + path + " has " + std::to_string(channels()) + " channels; a channel file is mono";
    return false;
}

bool BlockReader::readStereo(float* left, float* right, std::size_t frames, std::string& error) {
    if (interleaved_.size() < 2 * frames) interleaved_.resize(2 * frames);
    if (!read(interleaved_.data(), frames, error)) return false;
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = interleaved_[2 * i];
        right[i] = interleaved_[2 * i + 1];
    }
    return true;
}

}  // namespace wexlo
