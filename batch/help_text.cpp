#include "batch/help_text.h"

namespace qf {

const std::string_view kBatchHelpText =
    R"(Usage: quillforge-batch [OPTIONS] EDIT...
       quillforge-batch [OPTIONS] --list

Makes the same text changes in many files at once, as the Quillforge window does:
it gathers the files whose names match a file-type filter under a folder, then
applies every EDIT, in the order given, to every file, rewriting the files in place.

Which files:
  -t, --types FILTER     file-type filter, as typed in "File types", e.g. "*.htm; *.html"
                         (default: the filter the window last used)
  -f, --from FOLDER      folder to search (default: the folder the window last used)
  -s, --subdirs          include subfolders (default: as the window last had it)
      --no-subdirs       search the folder alone
      --files-from FILE  edit the files listed in FILE ("-" for standard input), one
                         path a line, instead of gathering
  -0                     the list of --files-from, and the output of --list, is
                         NUL-separated (as find -print0 and xargs -0 use)
  -l, --list             only gather: print the gathered files, one path a line, and
                         edit nothing

EDIT, each as many times as wanted, applied in the order given:
      --replace TEXT WITH  replace every TEXT with WITH (an empty WITH deletes TEXT)
      --line-start TEXT    add TEXT to the start of every line
      --line-end TEXT      add TEXT to the end of every line
      --file-start TEXT    add TEXT and a line break to the start of every file
      --file-end TEXT      add a line break and TEXT to the end of every file

How:
  -n, --dry-run          change nothing; report what each file would become
      --report           one line per file: its outcome, a tab, its path
      --diff             with --dry-run: a unified diff of every file that would change
      --durable          flush every change to the disk before going on (slower)
  -q, --quiet            no progress bar and no gathering texts
  -h, --help             show this text
      --version          show the version

Texts are taken byte for byte as given: in bash, $'a\r\nb' holds a CR LF. Case
matters and nothing is a pattern. Lines that the additions write end in CR LF.
Files that hold a NUL byte are binary and never changed.

Standard output carries the report lines and, last, the summary ("3 changes made in
2 files"); standard error the gathering texts, the progress bar and any file-access
error. Each file's former content is kept in a journal until its new content is
written, so an interrupted run loses nothing; the next start puts back any file left
half written, and says so.

Exit status: 0 when every file is "Unchanged" or "Updated"; 1 when a file was "Not
found", "Read only", or could not be edited; 2 for a mistake on the command line.

Examples:
  quillforge-batch -f ~/site -s -t "*.htm; *.html" --replace 2023 2024
  quillforge-batch -f src -s -t "*.c,*.h" -n --diff --file-start "/* Licensed */"
  find . -name '*.txt' -print0 | quillforge-batch --files-from - -0 --line-end ';'
)";

}  // namespace qf
