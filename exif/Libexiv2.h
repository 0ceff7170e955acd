#pragma once

// Once per process, before libexiv2 reads any image: damaged files are expected,
// so libexiv2 must not write to the console, and its XMP toolkit must be safe for
// several threads. Every reader of ours calls it first, as whichever reads first
// decides how the shared toolkit is set up.
void PrepareLibexiv2();
