// TrustedFile: the files that namerd runs or believes (the hooks and the
// users file) must be changeable by no one but root, since namerd runs as
// root and runs the hooks as root.
//
// The path is resolved once, symbolic links followed; namerd then uses the
// resolved path, so a link changed later leads nowhere new.  The file and
// every folder above it must be owned by root (or by the user namerd runs
// as, when that is not root) and writable by neither group nor others.  A
// folder that others may write is accepted with the sticky bit set (as
// /tmp has it), since others cannot rename or remove entries they do not
// own there.
#ifndef NAMERD_TRUSTEDFILE_H
#define NAMERD_TRUSTEDFILE_H

#include <string>

namespace namerd {

struct TrustedPath {
    std::string path;  // resolved; empty on failure
    std::string
        error;  // "PATH is writable by group or others", ...; empty on success
};

// Cost: one realpath and one stat per folder of the resolved path.
TrustedPath ResolveTrustedPath(const std::string& path);

}  // namespace namerd

#endif
