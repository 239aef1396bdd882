#!/usr/bin/env python3
"""manpage.py PROGRAM EXECUTABLE COMMANDS_MD VERSION OUT

Writes the manual page of one program (section 1, gzip-compressed as Debian keeps them) from the
two texts a user already reads: the program's own --help output (the synopsis, word for word) and
its section of the command reference (the description). Made by the build, so the page never
drifts from either. The shared sections of the reference (the command-line forms, where the tools
find their files) are added to every page."""
import gzip
import os
import re
import subprocess
import sys

# The reference's sections that hold for every program, by their headings.
SHARED = ("Where the tools find chips, include files and libraries",)


def escape(text):
    """Plain text into roff: backslashes, and a line that would start with a control character."""
    text = text.replace("\\", "\\e")
    return text


def guard(line):
    return "\\&" + line if line.startswith((".", "'")) else line


def inline(text):
    """Markdown inline forms of the reference into roff fonts; links keep their text."""
    text = escape(text)
    text = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", text)
    text = re.sub(r"`([^`]+)`", lambda m: "\\fB" + m.group(1).replace("-", "\\-") + "\\fR", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", text)
    text = re.sub(r"(?<![\w*])\*([^*]+)\*(?![\w*])", r"\\fI\1\\fR", text)
    return text


def verbatim(lines):
    out = [".PP", ".nf", ".RS 4"]
    out += [guard(escape(line).replace("-", "\\-")) for line in lines]
    out += [".RE", ".fi"]
    return out


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def markdown(lines):
    """A section of the reference (paragraphs, indented code, tables, lists) into roff requests."""
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.startswith("    "):
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append(lines[i][4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            out += verbatim(block)
            continue
        if line.lstrip().startswith("|"):
            rows = []
            while i < len(lines) and lines[i].lstrip().startswith("|"):
                rows.append(cells(lines[i]))
                i += 1
            body = rows
            if len(rows) > 1 and all(re.fullmatch(r":?-+:?", c) for c in rows[1]):
                head, body = rows[0], rows[2:]
                out += [".PP", "\\fB" + inline(" \\(em ".join(head)) + "\\fR"]
            for row in body:
                out += [".TP", guard(inline(row[0])), guard(inline(" \\(em ".join(row[1:])))]
            continue
        if re.match(r"\s*[-*] ", line):
            while i < len(lines) and re.match(r"\s*[-*] ", lines[i]):
                item = [re.sub(r"^\s*[-*] ", "", lines[i])]
                i += 1
                while i < len(lines) and lines[i].startswith("  ") and not re.match(r"\s*[-*] ", lines[i]) \
                        and lines[i].strip():
                    item.append(lines[i].strip())
                    i += 1
                out += [".IP \\(bu 2", guard(inline(" ".join(item)))]
            continue
        if line.startswith("#"):
            out += [".SS " + inline(line.lstrip("#").strip())]
            i += 1
            continue
        para = []
        while i < len(lines) and lines[i].strip() and not lines[i].startswith(("    ", "#")) \
                and not lines[i].lstrip().startswith("|") and not re.match(r"\s*[-*] ", lines[i]):
            para.append(lines[i].strip())
            i += 1
        out += [".PP", guard(inline(" ".join(para)))]
    return out


def sections(reference):
    """The reference split at its headings: (level, title, lines)."""
    found = []
    for line in reference.splitlines():
        m = re.match(r"(#{1,3}) (.*)", line)
        if m:
            found.append((len(m.group(1)), m.group(2).strip(), []))
        elif found:
            found[-1][2].append(line)
    return found


def summary(lines):
    """The first sentence of the description, for the page's NAME line."""
    text = []
    for line in lines:
        if not line.strip():
            if text:
                break
            continue
        if line.startswith("    ") or line.lstrip().startswith("|"):
            if text:
                break
            continue
        text.append(line.strip())
    sentence = " ".join(text)
    sentence = re.split(r"(?<=[a-z)])[.:;](\s|$)", sentence)[0]
    sentence = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", sentence).replace("`", "").replace("*", "")
    return sentence


def help_summary(usage):
    """The first sentence of the --help text below its usage lines, or "" when it has none."""
    i = 0
    while i < len(usage) and (usage[i].startswith("usage:") or usage[i].startswith(" ")):
        i += 1
    while i < len(usage) and not usage[i].strip():
        i += 1
    para = []
    while i < len(usage) and usage[i].strip() and not usage[i].startswith(" "):
        para.append(usage[i].strip())
        i += 1
    text = " ".join(para)
    # A description opens with "The ..." or a verb ("Makes ..."); other help texts start elsewhere.
    first = text.split(" ")[0] if text else ""
    if not (first == "The" or (first[:1].isupper() and first.endswith("s") and first[1:].islower())):
        return ""
    text = re.split(r"\.(\s|$)", text)[0]
    if first == "The":
        depth = 0
        for n, c in enumerate(text):
            depth += (c == "(") - (c == ")")
            if c == ":" and depth == 0:
                text = text[:n]
                break
    return text


def whatis(text):
    text = text.strip().rstrip(".")
    # A whatis line stays short: a long sentence ends at its last clause that fits.
    while len(text) > 100:
        cuts = [m.start() for m in re.finditer(r", | \(|; ", text) if m.start() <= 100]
        if not cuts:
            break
        text = text[:cuts[-1]]
    return text[:1].lower() + text[1:] if text[1:2].islower() else text


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    program, exe, reference_path, version, out = sys.argv[1:]
    with open(reference_path, encoding="utf-8") as f:
        parts = sections(f.read())
    mine = [p for p in parts if p[0] == 3 and p[1] == "`%s`" % program]
    if not mine:
        sys.exit("manpage: %s has no section in %s" % (program, reference_path))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QXMSGBOX="log", ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    run = subprocess.run([exe, "--help"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                         timeout=120, check=False)
    if run.returncode != 0:
        sys.exit("manpage: %s --help exited with %d" % (program, run.returncode))
    usage = run.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
    name = program.upper()
    page = ['.TH "%s" 1 "" "Benchline %s" "Benchline manual"' % (name, version), ".SH NAME",
            "%s \\- %s" % (program.replace("-", "\\-"), inline(whatis(help_summary(usage) or summary(mine[0][2])))), ".SH SYNOPSIS"]
    page += verbatim(usage)[1:]
    # The reference's own synopsis opens its section: the page has the program's word for word.
    body = mine[0][2]
    start = 0
    while start < len(body) and not body[start].strip():
        start += 1
    while start < len(body) and (body[start].startswith("    ") or not body[start].strip()):
        start += 1
    page += [".SH DESCRIPTION"] + markdown(body[start:] if start < len(body) else body)
    intro = [p for p in parts if p[0] == 1]
    if intro:
        page += [".SH \"COMMAND LINES\""] + markdown(intro[0][2])
    for title in SHARED:
        for level, heading, lines in parts:
            if heading == title:
                page += [".SH \"" + inline(heading).upper() + "\""] + markdown(lines)
    others = sorted(p[1].strip("`") for p in parts if p[0] == 3 and p[1].startswith("`") and p[1] != mine[0][1])
    page += [".SH \"SEE ALSO\"", ", ".join("\\fB%s\\fR(1)" % o.replace("-", "\\-") for o in others) + ",",
             "and the guides in \\fI/usr/share/doc/benchline\\fR."]
    text = "\n".join(page) + "\n"
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        # No name and no time in the header, so that the page is the same at every build.
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
            z.write(text.encode("utf-8"))
    os.replace(tmp, out)


if __name__ == "__main__":
    main()
