// Path helpers. Paths read from files may use '\' or '/'; we join with '/'. A path that starts
// with '/' is absolute. The suite's own data files are found without regard to case, exact name first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Every '\' becomes '/'.
std::string ToSlashes(std::string_view p);
bool IsAbsolutePath(std::string_view p);

// Joins a folder and a relative path (either separator); an absolute second part stands alone.
std::string JoinPath(std::string_view dir, std::string_view rel);
// As JoinPath, then removes "." components and resolves ".." lexically (the shell's combine).
std::string CombinePath(std::string_view dir, std::string_view rel);
// Lexical clean-up: separators unified, duplicate separators, "." and ".." resolved.
std::string NormalizePath(std::string_view p);

std::string FileNameOf(std::string_view p);   // last component
std::string DirOf(std::string_view p);        // everything before the last separator ("" if none)
std::string ExtensionOf(std::string_view p);  // ".c", or "" when the last component has no dot
std::string StemOf(std::string_view p);       // last component without its extension
std::string ReplaceExtension(std::string_view p, std::string_view ext);  // ext with its dot

// Looks for `name` in `dir`: the exact name first, else the first entry that equals it without
// regard to ASCII case. Returns the full path, or nullopt.
std::optional<std::string> FindNoCase(const std::string& dir, std::string_view name);
// A program named as the build writes it ("mnemox.EXE") in `dir`: the name as FindNoCase finds it,
// else, for a name ending in ".exe" (any case), the program without that suffix. Only regular files.
std::optional<std::string> FindProgramNoCase(const std::string& dir, std::string_view name);
// Resolves every component of a path without regard to case (exact match preferred per component).
std::optional<std::string> ResolveNoCase(std::string_view path);

// The relative path from `from` to `to`, components compared without regard to case.
// A target below the folder gets "." and the separator before its remaining components; a target
// elsewhere gets one ".." per level to climb. nullopt when there is no common root or the result
// would exceed maxLen characters.
std::optional<std::string> RelativePathTo(std::string_view from, bool fromIsDir, std::string_view to,
                                          bool toIsDir, char sep = '/', size_t maxLen = 260);

// Wildcard match of a file name against one or more patterns separated by ';' ("*.c;*.h"),
// '*' and '?' wildcards, without regard to case; "*.*" matches every name, dot or not.
bool MatchSpec(std::string_view name, std::string_view spec);

// Splits a ';'-separated list (QXINCLUDE, QXLIB, QXBIN, QXCFG); empty items dropped, items trimmed.
std::vector<std::string> SplitPathList(std::string_view list);

} // namespace plat
