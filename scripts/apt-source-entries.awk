# Usage: awk -v suite=CODENAME -f apt-source-entries.awk SOURCE_FILES...
# Prints a one-line deb-src entry of the main component for every address of the given apt source
# files (one-line *.list files and deb822 *.sources files) that serves the suite or one of its
# -updates, -security, ... suites. Disabled stanzas and other suites are left out; a stanza's
# Signed-By key file goes along.
function wanted(s) { return s == suite || index(s, suite "-") == 1 }
function emit(types, uris, suites, key,    u, s, nu, ns, us, ss, opt) {
    if (types !~ /(^|[[:space:]])deb(-src)?([[:space:]]|$)/) return
    opt = key ~ /^\// ? "[signed-by=" key "] " : ""
    nu = split(uris, us)
    ns = split(suites, ss)
    for (u = 1; u <= nu; u++)
        for (s = 1; s <= ns; s++)
            if (wanted(ss[s])) print "deb-src " opt us[u] " " ss[s] " main"
}
function flush() {
    if (enabled != "no") emit(types, uris, suites, key)
    types = uris = suites = key = enabled = field = ""
}
FILENAME ~ /\.sources$/ {
    if (FNR == 1) flush()
    if ($0 ~ /^[[:space:]]*$/) { flush(); next }
    if ($0 ~ /^#/) next
    # A folded line continues the field before it.
    if ($0 ~ /^[[:space:]]/) {
        if (field == "uris:") uris = uris " " $0
        else if (field == "suites:") suites = suites " " $0
        next
    }
    field = tolower($1)
    value = $0
    sub(/^[^:]*:[[:space:]]*/, "", value)
    if (field == "types:") types = value
    else if (field == "uris:") uris = value
    else if (field == "suites:") suites = value
    else if (field == "signed-by:") key = value
    else if (field == "enabled:") enabled = tolower(value)
    next
}
# One-line entries: deb [options] uri suite components.
$1 == "deb" || $1 == "deb-src" {
    line = $0
    options = ""
    if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART, RLENGTH) " "
        line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
    }
    n = split(line, f)
    if (n >= 3 && wanted(f[3])) print "deb-src " options f[2] " " f[3] " main"
}
END { flush() }
