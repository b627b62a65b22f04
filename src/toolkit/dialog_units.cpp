// Dialog-unit conversion lives here.
