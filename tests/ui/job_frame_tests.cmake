# Tests of the job frame.
