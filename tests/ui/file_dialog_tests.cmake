# Tests of FileDialog.
