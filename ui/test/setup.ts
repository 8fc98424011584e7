// Shared set-up of the user-interface unit tests.
export {};
