// The output option builder: turns the current profile (its catalogue keyword and the user's
// para values), what the probe found in the source and the row's job record into the options
// of one encoder task. A pure function of its inputs plus one question to the user, asked
// through the callback. UI thread (the question is a dialog); tests call it anywhere.
#pragma once

#include "catalogue/ProfileStore.h"
#include "media/Options.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace quarn {

class TAVProbe;
struct TlvFilesRecord;

// What the builder reads of the source. The picture is described as it is shown: upright
// (a picture stored on its side has its width and height swapped here), in stored pixels of
// sarNum:sarDen shape.
struct ProbeFacts {
    int videoStreamCount = 0;
    int width = -1;
    int height = -1;
    int64_t videoBitRate = -1;
    int sarNum = 1, sarDen = 1;
    int64_t duration = 0; // microseconds; 0 when unknown
    int audioStreamCount = 0;
    int64_t audioBitRate = -1; // of the first sound track, bits per second; -1 when unknown
};
ProbeFacts probeFacts(const TAVProbe& probe);

// The video bit rate (bits per second) that makes a file of `bytes` last `micros` microseconds
// beside sound of `audioBitsPerSecond` in all: 1 % of the file is left to the container (its
// headers, index and packet framing). 0 when the sound alone takes the room, or the length is
// unknown.
int64_t targetVideoBitRate(int64_t bytes, int64_t micros, int64_t audioBitsPerSecond);

// A value the builder cannot turn into an option (a volume that is not a whole number); it ends
// the Start at this file.
class BuildOptionsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asked when the frame size is malformed: "Error output Video Size.Use the default size
// 320x240?" (in English: the one asking shows it through the translation, context
// "quarn::BuildOptions"); true for Yes.
using SizeQuestion = std::function<bool(const QString& text)>;
inline const QString SizeQuestionText = QStringLiteral(QT_TRANSLATE_NOOP(
    "quarn::BuildOptions", "Error output Video Size.Use the default size 320x240?"));

// Fills `out` (and the input's ExtOptions) for one task. `job` gives ZoomMode and the crop
// margins. Throws BuildOptionsError.
void BuildOptions(const ConversionProfile& profile, const TlvFilesRecord& job,
                  const ProbeFacts& source, TOutputOptions& out, TInputOptions& in,
                  const SizeQuestion& ask);

// The zoom arithmetic, exposed for tests and for the crop editor's preview.
struct LetterBox {
    int left = 0, right = 0, top = 0, bottom = 0;
};
LetterBox letterBoxBars(int ws, int hs, int wo, int ho);

} // namespace quarn
