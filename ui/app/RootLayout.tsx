import type { ReactNode } from "react";
import { Outlet } from "react-router";
import { ErrorHandler } from "@/components/ErrorPage";
import { AppBootstrap } from "@/components/layout/AppBootstrap";
import { StepsProvider } from "@/components/layout/StepsProvider";
import { ThemeRoot, useTheme } from "@/components/layout/ThemeRoot";
import { TipsProvider } from "@/components/layout/TipsProvider";
import { ImportModal } from "@/components/import/ImportModal";
import { ModalProvider } from "@/components/modals/ModalProvider";
import { SettingsDialog } from "@/components/settings/SettingsDialog";
import { Toaster } from "@/components/ui/toaster";
import { WindowBar } from "@/components/windowBar/WindowBar";
import { TooltipProvider } from "@/components/ui/tooltip";
import { useAppStore } from "@/store";

/** Marks the loaded language on the page, for end-to-end tests. */
function LanguageMark({ children }: { children: ReactNode }) {
  const language = useAppStore((state) => (state.isLanguageLoaded ? state.language : ""));
  return (
    <div className="flex h-full flex-col" data-testid="app" data-language={language}>
      {children}
    </div>
  );
}

function ThemedToaster() {
  return <Toaster theme={useTheme().resolvedTheme} />;
}

/** The wrappers around every page, outermost first. */
export function RootLayout() {
  return (
    <ThemeRoot>
      <TooltipProvider>
        <ModalProvider importDialog={ImportModal} settingsDialog={SettingsDialog}>
          <LanguageMark>
            <WindowBar />
            <div className="min-h-0 flex-1">
              <TipsProvider>
                <StepsProvider>
                  <ErrorHandler>
                    <AppBootstrap>
                      <Outlet />
                    </AppBootstrap>
                  </ErrorHandler>
                </StepsProvider>
              </TipsProvider>
            </div>
          </LanguageMark>
          <ThemedToaster />
        </ModalProvider>
      </TooltipProvider>
    </ThemeRoot>
  );
}
