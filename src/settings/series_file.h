#pragma once
// The settings file of a series, held under a lock from reading its number to saving the next.

#include <QByteArray>
#include <QString>
#include <functional>

namespace nx410 {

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
            Saved, // the next number is in the file
            AtTop, // the number is the highest of its range: the file is left as it was
            NotANumber, // the field holds no number: the file is left as it was
            Changed, // the file changed during the run: nothing was written
            Damaged, // the file can no longer be read as a settings file: nothing was written
            NotSaved // the save failed (the reason says why): the old file stays
        };
        Outcome outcome;
        QString number; // the number now stored (Saved) or the one that stayed
        QString reason; // Polish, for the user; empty with Saved
        // The number could not be advanced although it should have been (not at the top).
        bool failed() const
        {
            return outcome == Outcome::Changed || outcome == Outcome::Damaged || outcome == Outcome::NotSaved;
        }
    };
    // Saves the next number: when the file still holds, byte for byte, what was read under the
    // lock and at least `recordSize` bytes, `edit` changes the number's bytes of what was read
    // and the result replaces the file in one step. `shown` is the number that was programmed,
    // `next` the one after it; the outcome says which one the file now holds and why.
    Advance saveNext(int recordSize, const QString& shown, const QString& next,
                     const std::function<void(QByteArray&)>& edit);

    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    QByteArray contents_;
};

} // namespace nx410
