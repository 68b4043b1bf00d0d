#!/usr/bin/env python3
"""Fails on an #include that crosses a forbidden edge of the folder layering.

Each folder of src/ (and tools/quarnconvert) may include its own headers and those of the
folders listed for it below; the same table is what the folders' CMake libraries link. Usage:
check_layers.py <source root>. Prints every forbidden include and exits 1 when there is one.
"""
import pathlib
import re
import sys

LOGIC = ["core", "media", "effects", "catalogue", "conversion", "preview", "update"]
UI_SUBSYSTEMS = ["ui/catalogue", "ui/conversion", "ui/preview", "ui/effects", "ui/preferences"]

ALLOWED = {
    "core": [],
    "media": [],
    "effects": ["core", "media"],
    "catalogue": ["core"],
    "conversion": ["core", "media", "effects", "catalogue"],
    "preview": ["core"],
    "update": ["core"],
    "ui/widgets": LOGIC,
    **{sub: LOGIC + ["ui/widgets"] for sub in UI_SUBSYSTEMS},
    "ui/app": LOGIC + ["ui/widgets"] + UI_SUBSYSTEMS,
    "tools/quarnconvert": LOGIC,
}

# The media engine's face (the library quarn_engine_api, which the window program links instead
# of the engine): the only media headers a file of another folder may include. They name no
# FFmpeg or SDL type and include no header of those libraries nor any other media header.
MEDIA_API = {
    "media/Engine.h", "media/TFFPlayer.h", "media/TFFmpegVCL.h", "media/TAVProbe.h",
    "media/Options.h", "media/MediaEvents.h", "media/TrackChoice.h",
    "media/FFmpegException.h", "media/FrameSink.h", "media/Libraries.h", "media/SourceFile.h",
}
# The sources of that library: they include media headers of the face only.
MEDIA_API_SOURCES = {
    "media/Engine.cpp", "media/TrackChoice.cpp", "media/SourceFile.cpp",
    "media/Libraries.cpp",
}
# Headers for the programs that link the engine itself (quarnconvert; the tests and benchmarks
# are outside this table): the engine's root and the single conversion.
MEDIA_LINKED = {"media/LinkedEngine.h", "media/SingleConversion.h"}
MEDIA_PUBLIC = MEDIA_API | MEDIA_LINKED
# Who may include MEDIA_LINKED: whatever links the engine.
LINKS_ENGINE = {"tools/quarnconvert"}
# The windows reach the encoder only through the batch service (conversion/BatchService.h).
WINDOWS_NEVER = {"media/TFFmpegVCL.h"}
MEDIA_LIBRARY = re.compile(r'^\s*#\s*include\s*<((?:libav|libsw|libpostproc|SDL)[^>]*)>',
                           re.MULTILINE)

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)

# The settings and catalogue files are opened by core/ and catalogue/ alone: everyone else gets
# the settings from the application context (TGlobalObject::settings()) and the profile as a
# value from the profile store. Catches an IniFile, Catalogue or UserProfiles made from a path.
FILE_OWNERS = ("core", "catalogue")
OPENS_FILE = re.compile(r'\b(?:IniFile|Catalogue|UserProfiles)(?:\s+\w+)?\s*[({]\s*(?!\))'
                        r'[^;]*?(?:File\(\)|Path|path|[sS]ettingsFile|[cC]atalogueFile|\.ini)')


def engine_boundary(root):
    """Problems with the engine's face: its headers and sources stay free of the libraries and
    of the engine's inside; the headers for linking programs reach no further than the face."""
    problems = []
    for name in sorted(MEDIA_PUBLIC | MEDIA_API_SOURCES):
        text = (root / "src" / name).read_text(encoding="utf-8")
        allowed = MEDIA_PUBLIC if name in MEDIA_LINKED else MEDIA_API
        for lib in MEDIA_LIBRARY.findall(text):
            problems.append(f"src/{name}: a file of the engine's face includes <{lib}>")
        for inner in INCLUDE.findall(text):
            if inner.startswith("media/") and inner not in allowed and inner != name:
                problems.append(f"src/{name}: a file of the engine's face includes {inner}")
    return problems


def folder_of(relative):
    """The layering folder a path under src/ (or tools/) belongs to: the longest known prefix."""
    best = None
    for folder in ALLOWED:
        if relative == folder or relative.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    files = [p for base in ("src", "tools/quarnconvert") for p in (root / base).rglob("*")
             if p.suffix in (".h", ".cpp")]
    for path in sorted(files):
        rel = path.relative_to(root).as_posix()
        own = folder_of(rel[len("src/"):] if rel.startswith("src/") else rel)
        if own is None:
            problems.append(f"{rel}: in no folder of the layering table")
            continue
        for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if "/" not in header:
                continue  # a header beside the file itself
            target = folder_of(header)
            if target is None:
                if (root / "src" / header).exists():
                    problems.append(f"{rel}: includes {header}, in no folder of the table")
                continue
            if target != own and target not in ALLOWED[own]:
                problems.append(f"{rel}: {own} may not include {header} ({target})")
            elif own.startswith("ui/") and header in WINDOWS_NEVER:
                problems.append(f"{rel}: a window includes {header}; use the batch service")
            elif target == "media" and own != "media" and header not in MEDIA_API and not (
                    own in LINKS_ENGINE and header in MEDIA_LINKED):
                problems.append(f"{rel}: {header} is inside the media engine")
        if own not in FILE_OWNERS:
            for line in path.read_text(encoding="utf-8").splitlines():
                if OPENS_FILE.search(line) and not line.lstrip().startswith("//"):
                    problems.append(f"{rel}: opens a settings or catalogue file itself: "
                                    f"{line.strip()}")
        if own != "media":
            for lib in MEDIA_LIBRARY.findall(path.read_text(encoding="utf-8")):
                problems.append(f"{rel}: only the media engine includes <{lib}>")
    problems += engine_boundary(root)
    for p in problems:
        print(p)
    if not problems:
        print(f"{len(files)} files: every include follows the layering")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
