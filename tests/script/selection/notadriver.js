// Its completion value is no object with match_dso: skipped without a word.
42
