/** The pages of the application; every path ends with a slash. */
export const AppRoutes = {
  HOME: "/",
  PROJECT: {
    ART: "/project/art/",
    SKIN_PACK: "/project/skin-pack/",
    WORLD: "/project/world/",
    DYNAMIC: "/project/dynamic/",
    TEXTURE_PACK: "/project/texture-pack/",
    ADDON: "/project/addon/",
    PACKAGE: "/project/package/",
  },
} as const;
