#include "link/interaction.h"
#include "systems/numbers.h"
#include "systems/panel.h"
#include "systems/system.h"

namespace nx410 {

namespace {

// A caption as a label: without the colon and blanks it ends in.
QString bare(const char* caption)
{
    QString text = QString::fromUtf8(caption).trimmed();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

bool isUnit(const LabelSpec& label) { return label.caption && label.caption[0] == '['; }

} // namespace

QString fieldLabel(const SystemSpec& system, int field)
{
    const FieldSpec& def = system.fields[static_cast<std::size_t>(field)];
    const QRect place = def.place;
    // A caption stands on the field's row when its top lies within the field's height.
    auto onRow = [&place](const LabelSpec& l) { return l.at.y() >= place.top() && l.at.y() <= place.bottom(); };
    const LabelSpec* caption = nullptr;
    const LabelSpec* unit = nullptr;
    for (const LabelSpec& l : system.labels) {
        if (!onRow(l))
            continue;
        if (isUnit(l)) {
            // The unit right after the field (at most a few pixels away).
            if (l.at.x() > place.right() && l.at.x() <= place.right() + 16)
                unit = &l;
        } else if (l.at.x() < place.left() && (!caption || l.at.x() > caption->at.x())) {
            caption = &l;
        }
    }
    QString label = caption ? bare(caption->caption) : QString::fromUtf8(def.name);
    if (unit)
        label += QLatin1Char(' ') + QString::fromUtf8(unit->caption);
    return label;
}

QString unreadableFieldMessage(const QString& label)
{
    return QStringLiteral("Pole \"%1\" nie zawiera poprawnej liczby. Nic nie zostało wysłane do nadajnika.").arg(label);
}

std::optional<std::vector<BlockStep>> readProgramming(const SystemSpec& system, const Panel& panel, Interaction& ui)
{
    std::vector<BlockStep> steps = system.programming(panel);
    try {
        for (BlockStep& step : steps) {
            const Block block = step.build();
            step.build = [block] { return block; };
        }
    } catch (const FieldNotANumber& e) {
        const int field = panel.indexOf(e.field());
        ui.message(unreadableFieldMessage(field >= 0 ? fieldLabel(system, field) : e.field()));
        return std::nullopt;
    }
    return steps;
}

} // namespace nx410
