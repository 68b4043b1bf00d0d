/*
 * Sets one field of the input or output option set from a name and its text, as a command line or
 * a test gives them. Integers and booleans are parsed into the field's own type. A name the chain
 * does not know, or a value that does not parse, comes back as an error text, and an empty text
 * means success.
 */
#include "media/Options.h"

#include <QStringList>
#include <type_traits>

namespace quarn {

namespace {

// Trims and lowercases the text, then matches it against four words for true and four for false,
// so " YES " gives true. Any other text sets *ok to false and returns false.
bool parseBool(const QString& v, bool* ok) {
    const QString t = v.trimmed().toLower();
    *ok = true;
    if (t == "1" || t == "true" || t == "yes" || t == "on") {
        return true;
    }
    if (t == "0" || t == "false" || t == "no" || t == "off") {
        return false;
    }
    *ok = false;
    return false;
}

} // namespace

QString setOptionByName(const QString& name, const QString& value, TInputOptions& in,
                        TOutputOptions& out) {
    bool ok = true;
    // Parses the trimmed text as a qlonglong and converts it with static_cast to the type of the
    // field passed in (int or int64_t). When parsing fails the field keeps its value, and ok stays
    // false for the check at the end.
    auto integer = [&](auto& field) {
        const qlonglong v = value.trimmed().toLongLong(&ok);
        if (ok) {
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
        }
    };
    // A value parseBool does not recognise still writes false into the field, because that is what
    // parseBool returns with *ok false.
    auto boolean = [&](bool& field) { field = parseBool(value, &ok); };

    const QString n = name.trimmed();
    if (n == "FileName") {
        out.FileName = value;
    } else if (n == "f") {
        out.f = value;
    } else if (n == "acodec") {
        out.acodec = value;
    } else if (n == "an") {
        boolean(out.an);
    } else if (n == "vol") {
        integer(out.vol);
    } else if (n == "ac") {
        integer(out.ac);
    } else if (n == "ar") {
        integer(out.ar);
    } else if (n == "ab") {
        integer(out.ab);
    } else if (n == "vcodec") {
        out.vcodec = value;
    } else if (n == "vpre") {
        out.vpre = value;
    } else if (n == "vn") {
        boolean(out.vn);
    } else if (n == "sn") {
        boolean(out.sn);
    } else if (n == "r") {
        out.r = value;
    } else if (n == "vb") {
        integer(out.vb);
    } else if (n == "s") {
        out.s = value;
    } else if (n == "aspect") {
        out.aspect = value;
    } else if (n == "croptop") {
        integer(out.croptop);
    } else if (n == "cropbottom") {
        integer(out.cropbottom);
    } else if (n == "cropleft") {
        integer(out.cropleft);
    } else if (n == "cropright") {
        integer(out.cropright);
    } else if (n == "vf") {
        out.vf = value;
    } else if (n == "target") {
        // Stored lowercased but not trimmed here; resolveOutput trims the target before looking it
        // up.
        out.target = value.toLower();
    } else if (n == "norm") {
        // An empty text means Auto. Any word other than pal, ntsc or auto leaves norm unchanged
        // and makes the call return an error.
        const QString v = value.trimmed().toLower();
        if (v == "pal") {
            out.norm = TTargetNorm::PAL;
        } else if (v == "ntsc") {
            out.norm = TTargetNorm::NTSC;
        } else if (v == "auto" || v.isEmpty()) {
            out.norm = TTargetNorm::Auto;
        } else {
            ok = false;
        }
    } else if (n == "hook") {
        // Any text turns the hook on except an empty one, "0" or "off" in any case. This name
        // never produces an error.
        out.CustomHook = !value.trimmed().isEmpty() && value.trimmed() != "0" &&
                         value.trimmed().toLower() != "off";
    } else if (n == "ss") {
        integer(in.StartOffset);
    } else if (n == "t") {
        integer(in.DurationLimit);
    } else if (n == "format") {
        in.ForcedFormat = value;
    } else if (n == "ext") {
        // Each call appends one line, so repeated "ext" settings build the line list that
        // parseExtOptions later splits.
        in.ExtOptions += (in.ExtOptions.isEmpty() ? "" : "\n") + value;
    } else {
        // An unknown name returns here, before the value check.
        return QStringLiteral("Unknown option '%1'").arg(n);
    }
    if (!ok) {
        return QStringLiteral("Invalid value '%1' for option '%2'").arg(value, n);
    }
    return {};
}

} // namespace quarn
