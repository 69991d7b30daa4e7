#pragma once
// Series numbering: the next transmitter of a series gets the number after this one, written
// as the field writes it (octal digits where the field is octal, zero-padded to its width).
// The number never wraps: at the top of its range the field is left as it is.

#include <QByteArray>
#include <QString>

namespace nx410 {

class Panel;
struct SystemSpec;
struct TransmitterNumberSpec;

struct NextNumber {
    enum class Outcome {
        Advanced,  // `text` is the next number
        AtTop,     // the number is already the highest the field allows (or above it)
        NotANumber // the field does not hold a number in its notation (an empty position)
    };
    Outcome outcome;
    QString text; // with Advanced: the next number, `width` digits
};

// The number after `shown` (a field's shown text: digits of the notation, a blank counting as
// 0), written with `width` digits.
NextNumber nextNumber(const QString& shown, const TransmitterNumberSpec& notation, int width);

// Advances the system's transmitter number on the panel by one; with AtTop or NotANumber the
// panel is left unchanged.
NextNumber advanceTransmitterNumber(const SystemSpec& system, Panel& panel);

// A settings file that numbers a series (nx410ctl program FILE --next). From reading its number
// to saving the next one the file is locked (an advisory lock on the file itself), so two runs
// at once can never both program the same number: the second is refused before it sends
// anything. Before the next number is saved the file is read again; when it changed meanwhile
// (the user saved another number, the file was cut short) nothing is written.
class SeriesFile {
public:
    // What the lock is taken for: a run that programs and numbers the series, or a save over the
    // file (nx410ctl set and new, the window's save), which must not slip in between a run's read
    // and its save: the run would write nothing and the file would keep a number already given.
    enum class Use { Series, Edit };
    // Locks the file; for a series run also reads it. Raises FileError (in Polish) when another
    // holds it, or for a series run when it cannot be read. For an edit, a file that is not there
    // yet (or is no regular file) is neither held nor read: the save says what is wrong with it.
    explicit SeriesFile(const QString& path, Use use = Use::Series);
    ~SeriesFile();
    SeriesFile(const SeriesFile&) = delete;
    SeriesFile& operator=(const SeriesFile&) = delete;

    // The file's bytes as read under the lock.
    const QByteArray& contents() const { return contents_; }

    struct Advance {
        enum class Outcome {
            Saved,      // the next number is in the file
            AtTop,      // the number is the highest of its range: the file is left as it was
            NotANumber, // the field holds no number: the file is left as it was
            Changed,    // the file changed during the run: nothing was written
            Damaged,    // the file can no longer be read as a settings file: nothing was written
            NotSaved    // the save failed (the reason says why): the old file stays
        };
        Outcome outcome;
        QString number; // the number now stored (Saved) or the one that stayed
        QString reason; // Polish, for the user; empty with Saved
        // The number could not be advanced although it should have been (not at the top).
        bool failed() const { return outcome == Outcome::Changed || outcome == Outcome::Damaged || outcome == Outcome::NotSaved; }
    };
    // After a verified programming of `panel` (loaded from this file): the system's transmitter
    // number goes one up on the panel and in the file's number slot, nothing else of the file
    // changing; saved whole or not at all.
    Advance advance(const SystemSpec& system, Panel& panel);

private:
    QString path_;
    int fd_ = -1;
    QByteArray contents_;
};

} // namespace nx410
