package p
/* aâ‚ */
