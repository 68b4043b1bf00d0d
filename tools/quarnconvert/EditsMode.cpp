#include "EditsMode.h"

#include "effects/ConversionHook.h"
#include "media/SingleConversion.h"

#include <QColor>

#include <functional>
#include <map>
#include <memory>

namespace quarn::cli {

namespace {

using Setter = std::function<bool(JobEdits&, const QString&)>;

Setter integer(int JobEdits::*field, int low, int high) {
    return [=](JobEdits& e, const QString& v) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        if (!ok || n < low || n > high) {
            return false;
        }
        e.*field = n;
        return true;
    };
}

Setter boolean(bool JobEdits::*field) {
    return [=](JobEdits& e, const QString& v) {
        const QString t = v.trimmed().toLower();
        if (t == "1" || t == "true" || t == "yes") {
            e.*field = true;
        } else if (t == "0" || t == "false" || t == "no") {
            e.*field = false;
        } else {
            return false;
        }
        return true;
    };
}

const std::map<QString, Setter>& setters() {
    static const std::map<QString, Setter> table = {
        {"brightness", integer(&JobEdits::Brightness, 0, 512)},
        {"contrast", integer(&JobEdits::Contrast, -100, 100)},
        {"saturation", integer(&JobEdits::Saturation, 0, 512)},
        {"exposure", integer(&JobEdits::Exposure, -255, 512)},
        {"watertext",
         [](JobEdits& e, const QString& v) {
             e.WaterText = v;
             return true;
         }},
        {"watertextleft", integer(&JobEdits::WaterTextLeft, -100000, 100000)},
        {"watertexttop", integer(&JobEdits::WaterTextTop, -100000, 100000)},
        {"watertextsize",
         [](JobEdits& e, const QString& v) {
             bool ok = false;
             const int points = v.trimmed().toInt(&ok);
             if (!ok || points < 1 || points > 1000) {
                 return false;
             }
             e.WaterFont.setPointSize(points);
             return true;
         }},
        {"watertextcolor",
         [](JobEdits& e, const QString& v) {
             const QColor c = QColor::fromString(v.trimmed());
             if (!c.isValid()) {
                 return false;
             }
             e.WaterFontColor = c;
             return true;
         }},
        {"waterimage",
         [](JobEdits& e, const QString& v) {
             e.WaterImage = v;
             return true;
         }},
        {"waterimageleft", integer(&JobEdits::WaterImageLeft, -100000, 100000)},
        {"waterimagetop", integer(&JobEdits::WaterImageTop, -100000, 100000)},
        {"waterimagealpha", integer(&JobEdits::WaterImageAlpha, 0, 255)},
        {"waterimagemode", integer(&JobEdits::WaterImageMode, bmAlphaBlend, bmMultiply)},
        {"processtext", boolean(&JobEdits::ProcessText)},
        {"processimage", boolean(&JobEdits::ProcessImage)},
    };
    return table;
}

} // namespace

EditSettings takeEditSettings(QStringList& args) {
    EditSettings result;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        QString setting;
        int used = 1;
        if (a == "--set" && i + 1 < args.size()) {
            setting = args[i + 1];
            used = 2;
        } else if (a.startsWith("--set=")) {
            setting = a.mid(6);
        }
        const int eq = setting.indexOf('=');
        const auto it = eq > 0 ? setters().find(setting.left(eq).trimmed()) : setters().end();
        if (it == setters().end()) {
            rest << a;
            continue;
        }
        if (!it->second(result.edits, setting.mid(eq + 1)) && result.error.isEmpty()) {
            result.error = QStringLiteral("Invalid value '%1' for option '%2'")
                               .arg(setting.mid(eq + 1), it->first);
        }
        result.given = true;
        i += used - 1;
    }
    args = rest;
    return result;
}

QString bindHook(const EditSettings& settings, CommandLine& cl, SingleConversion& conversion) {
    if (!settings.error.isEmpty()) {
        return settings.error;
    }
    const bool edits = cl.hook == "edits" || (cl.hook.isEmpty() && settings.given);
    if (settings.given && !edits) {
        return QStringLiteral("edit settings need hook=edits, not hook=%1").arg(cl.hook);
    }
    if (edits) {
        cl.output.CustomHook = cl.hook == "edits" || hasEdits(settings.edits);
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
