// Placeholder until the INI reader and writer land.
