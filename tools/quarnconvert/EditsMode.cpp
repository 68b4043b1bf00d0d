/*
 * Pulls the picture-edit settings out of the raw mode's arguments and attaches them to a
 * conversion as its frame hook. takeEditSettings removes each recognised --set pair and fills a
 * JobEdits, using the job schema's Edits fields and two text-look settings of its own; every other
 * argument is left for the raw parser. bindHook then weighs the result against the hook name
 * parsed from the command line. It either installs a hook that hands the same edits to every
 * frame, installs the identity hook, or reports a usage error.
 */
#include "EditsMode.h"

#include "conversion/JobSchema.h"
#include "effects/ConversionHook.h"
#include "media/SingleConversion.h"

#include <QColor>

#include <memory>
#include <optional>

namespace quarn::cli {

namespace {

// The two settings that are no field of the job: the text's size in points (the job keeps a
// whole font) and its colour as #RRGGBB. nullopt when `name` is neither; otherwise the error,
// empty when the value was taken.
std::optional<QString> setTextLook(const QString& name, const QString& value, JobEdits& edits) {
    // Setting names match in any letter case, so "WaterTextSize" and "watertextsize" are the same
    // setting.
    const auto is = [&](const char* setting) {
        return name.compare(QLatin1String(setting), Qt::CaseInsensitive) == 0;
    };
    bool ok = false;
    if (is("watertextsize")) {
        const int points = value.trimmed().toInt(&ok);
        // The size must parse and lie between 1 and 1000 points; "0" or "12pt" gives the error
        // below and leaves the font unchanged.
        ok = ok && points >= 1 && points <= 1000;
        if (ok) {
            edits.WaterFont.setPointSize(points);
        }
    } else if (is("watertextcolor")) {
        const QColor c = QColor::fromString(value.trimmed());
        ok = c.isValid();
        if (ok) {
            edits.WaterFontColor = c;
        }
    } else {
        return std::nullopt;
    }
    // Empty on success; otherwise the message quotes the value as given, untrimmed.
    return ok ? QString() : QStringLiteral("Invalid value '%1' for option '%2'").arg(value, name);
}

} // namespace

EditSettings takeEditSettings(QStringList& args) {
    EditSettings result;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString setting;
        // used counts the arguments one setting occupies: 2 for "--set" followed by its pair, 1
        // for "--set=pair" and for any other argument.
        int used = 1;
        if (a == "--set" && i + 1 < args.size()) {
            setting = args[i + 1];
            used = 2;
        } else if (a.startsWith("--set=")) {
            setting = a.mid(6);
        }
        // An argument that is no --set leaves setting empty and eq at -1, so neither branch below
        // runs.
        const int eq = setting.indexOf('=');
        const QString name = setting.left(eq).trimmed();
        const QString value = setting.mid(eq + 1);
        // The job's picture edits, named as the job schema names them (in any letter case).
        const JobField* field = eq > 0 ? jobField(name, false) : nullptr;
        std::optional<QString> error;
        if (field && field->owner == FieldOwner::Edits) {
            // setJobField is given the schema's own spelling field->name rather than the user's,
            // and result.edits is its only target.
            error = setJobField(QLatin1String(field->name), value,
                                {nullptr, nullptr, nullptr, &result.edits});
        } else if (eq > 0) {
            error = setTextLook(name, value, result.edits);
        }
        // nullopt means the argument is no edit setting, so it stays. A "--set" whose pair is not
        // an edit stays too, and its pair is kept on the next pass as a plain argument.
        if (!error) {
            rest << a;
            continue;
        }
        // Only the first error is kept, yet a setting that failed is still removed from args and
        // counts as given.
        if (!error->isEmpty() && result.error.isEmpty()) {
            result.error = *error;
        }
        result.given = true;
        // Skips the pair that was consumed together with a bare "--set".
        i += used - 1;
    }
    args = rest;
    return result;
}

QString bindHook(const EditSettings& settings, CommandLine& cl, SingleConversion& conversion) {
    if (!settings.error.isEmpty()) {
        return settings.error;
    }
    // Edits run when hook=edits is named, or when no hook is named and an edit setting was given,
    // so "--set hook=identity --set brightness=300" is refused below.
    const bool edits = cl.hook == "edits" || (cl.hook.isEmpty() && settings.given);
    if (settings.given && !edits) {
        return QStringLiteral("edit settings need hook=edits, not hook=%1").arg(cl.hook);
    }
    if (edits) {
        // An explicit hook=edits always switches the output's hook on; edits given without it do
        // so only when hasEdits finds a change, though the hook object is assigned either way.
        cl.output.CustomHook = cl.hook == "edits" || hasEdits(settings.edits);
        // The edits are copied once into a shared const object owned by the hook's lambda. The
        // pointer it returns therefore stays valid as long as the hook does, and every frame index
        // gets the same edits.
        auto job = std::make_shared<const JobEdits>(settings.edits);
        conversion.hook = CCAVCCustomHook([job](int) { return job.get(); });
    } else if (cl.output.CustomHook) {
        conversion.hook = identityHook();
    }
    return {};
}

QString editsUsageText() {
    return QStringLiteral(
        "Picture edits for --set (they switch the hook to 'edits', applied to every frame):\n"
        "  hook=edits          apply the edits below through the conversion's frame hook\n"
        "  brightness (0..512, 255 = unchanged)  contrast (-100..100)  saturation (0..512)\n"
        "  exposure (-255..512)  watertext=TEXT  watertextleft  watertexttop\n"
        "  watertextsize=POINTS  watertextcolor=#RRGGBB  waterimage=BMP  waterimageleft\n"
        "  waterimagetop  waterimagealpha (0..255)  waterimagemode (1 blend, 2 multiply)\n"
        "  processtext processimage (1/0: the colour edits also change the text/image)\n");
}

} // namespace quarn::cli
