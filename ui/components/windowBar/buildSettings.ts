/** Build settings the window bar reads; read at call time so a test can change them. */

/** Manual saving (shortcut and native Save item) only in development builds. */
export function isDevMode(): boolean {
  return import.meta.env.DEV_MODE === "true";
}

function address(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

/** The maker's help and bug-report page; empty when the build names none. */
export const helpPageUrl = (): string => address(import.meta.env.HELP_PAGE_URL);

/** The partner community's chat invitation; empty when the build names none. */
export const communityInviteUrl = (): string => address(import.meta.env.COMMUNITY_INVITE_URL);

/** The maker's source repository; empty when the build names none. */
export const sourceRepositoryUrl = (): string => address(import.meta.env.SOURCE_REPOSITORY_URL);
