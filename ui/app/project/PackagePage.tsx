import { useEffect } from "react";
import { useNavigate } from "react-router";
import { BuildLogPanel } from "@/components/packaging/BuildLogPanel";
import { useProgressMessage } from "@/components/packaging/useProgressMessage";
import { Button } from "@/components/ui/button";
import { Spinner } from "@/components/ui/spinner";
import { useAppStore } from "@/store";
import type { PackagingFailure } from "@/packaging/run/packagingRun";
import type { PackagingProblem } from "@/packaging/run/failureReport";
import { getProjectNameFormatted } from "@/model/naming";
import { ports } from "@/lib/ports";
import { AppRoutes } from "@/store/routes";
import { useT } from "@/store/useT";

/** After a failure the page shows the start button again this long after. */
export const ERROR_RESET_MS = 3000;
/** After a run from the page its error flag is cleared this long after. */
export const RUN_RESET_MS = 2000;

/** Runs a normal package from the page; whatever happens, the usage event is posted. */
async function startPackaging(): Promise<void> {
  const store = useAppStore.getState();
  store.setPackagingFailure(null);
  try {
    await store.packageProject();
  } catch {
    store.setPackagingError(true);
    store.setPackaging(false);
  }
  const type = useAppStore.getState().project?.packType;
  if (type) ports.track("exportedPackagedType", type);
  useAppStore.getState().setPackaging(false);
  setTimeout(() => useAppStore.getState().setPackagingError(false), RUN_RESET_MS);
}

function PackagingView({ name, message }: { name: string | undefined; message: string }) {
  const t = useT();
  const packaging = useAppStore((state) => state.packaging);
  const packagingError = useAppStore((state) => state.packagingError);
  const heading = packaging ? `${t("pack.packaging")}${name ? ` ${name}` : ""}` : t("project.package");

  return (
    <div className="flex flex-col items-center gap-6 py-10 text-center">
      <h2 data-testid="package-heading" className="text-3xl font-bold text-white">
        {heading}
      </h2>
      {packaging && !packagingError && (
        <div className="flex items-center gap-3 text-white">
          <Spinner />
          <p data-testid="package-progress">{message ? t(message) : ""}</p>
        </div>
      )}
      {!packaging && (
        <Button
          variant="raspberry"
          size="lg"
          data-testid="package-start"
          onClick={() => void startPackaging()}
        >
          {t("pack.startPackaging")}
        </Button>
      )}
    </div>
  );
}

/** One failure as a sentence: the part and the file, then why. */
function problemText(problem: PackagingProblem, t: ReturnType<typeof useT>): string {
  const head = t(problem.what, { pack: t(problem.pack), file: problem.file ?? "" });
  const reason = problem.reasonKey ? t(problem.reasonKey) : problem.reason;
  return reason ? `${head}: ${reason}` : head;
}

/** A run that failed while writing: what failed, and the choice to have the zip anyway. */
function FailureView({ name, failure }: { name: string | undefined; failure: PackagingFailure }) {
  const t = useT();
  const packaging = useAppStore((state) => state.packaging);
  return (
    <div data-testid="package-failure" className="flex flex-col items-center gap-6 py-10 text-center">
      <h2 className="text-3xl font-bold text-white">{t("pack.packagingFailed")}</h2>
      <p className="max-w-xl text-white">
        {t("pack.packagingFailedDescription", { packName: name || t("pack.unnamedPackName") })}
      </p>
      <ul
        data-testid="package-failure-errors"
        className="max-h-60 w-full max-w-3xl list-disc overflow-y-auto border-2 border-black bg-nearly-black/80 p-3 pl-8 text-left text-sm text-red-200"
      >
        {failure.problems.map((problem, index) => (
          <li key={index} className="break-words">
            {problemText(problem, t)}
          </li>
        ))}
      </ul>
      <p className="max-w-xl text-xs text-white/80">{t("pack.failure.detailsInLog")}</p>
      {failure.savedZipPath && (
        <p data-testid="package-failure-saved" className="max-w-xl text-white">
          {t("pack.zipSavedAnyway", { path: failure.savedZipPath })}
        </p>
      )}
      <div className="flex gap-4">
        {failure.heldZipPath && !failure.savedZipPath && (
          <Button
            variant="night-skye"
            data-testid="package-save-anyway"
            disabled={packaging}
            onClick={() => void useAppStore.getState().saveHeldPackage()}
          >
            {t("pack.saveZipAnyway")}
          </Button>
        )}
        <Button
          variant="raspberry"
          data-testid="package-again"
          disabled={packaging}
          onClick={() => void startPackaging()}
        >
          {t("pack.packageAgain")}
        </Button>
      </div>
    </div>
  );
}

function ResultView({ name }: { name: string | undefined }) {
  const t = useT();
  const navigate = useNavigate();
  const unfinished = useAppStore((state) => state.outputUnfinished);
  const packName = name || t("pack.unnamedPackName");
  return (
    <div data-testid="package-result" className="flex flex-col items-center gap-6 py-10 text-center">
      <h2 className="text-3xl font-bold text-white">
        {t(unfinished ? "pack.unfinishedPackaged" : "pack.packagedSuccessfully")}
      </h2>
      <p className="max-w-xl text-white">
        {unfinished
          ? t("pack.unfinishedPackagedDescription", { packName })
          : t("pack.packagedSuccessfullyDescription", { packName })}
      </p>
      <div className="flex gap-4">
        <Button
          variant="night-skye"
          data-testid="package-again"
          onClick={() => {
            const store = useAppStore.getState();
            store.setOutputZipFile(undefined);
            store.setPackaging(false);
            store.setPackagingError(false);
            void startPackaging();
          }}
        >
          {t("pack.packageAgain")}
        </Button>
        <Button
          variant="raspberry"
          data-testid="package-new-project"
          onClick={() => {
            useAppStore.getState().setOutputZipFile(undefined);
            void navigate(AppRoutes.HOME);
            void useAppStore.getState().startFreshProject();
          }}
        >
          {t("pack.startNewProject")}
        </Button>
      </div>
    </div>
  );
}

/** The last wizard step: starts packaging, shows its progress and its result. */
export function PackagePage() {
  const packaging = useAppStore((state) => state.packaging);
  const packagingError = useAppStore((state) => state.packagingError);
  const outputZipFile = useAppStore((state) => state.outputZipFile);
  // A failure of a project closed since is not this project's.
  const failure = useAppStore((state) =>
    state.packagingFailure?.projectUuid === state.project?.uuid ? state.packagingFailure : null,
  );
  const debug = useAppStore((state) => state.debug);
  const name = useAppStore((state) => getProjectNameFormatted(state.project));
  const showFailure = failure !== null && (!packaging || Boolean(failure.heldZipPath));
  const showResult = !showFailure && !packaging && !packagingError && Boolean(outputZipFile);
  // Kept running under the result view too: it is what hands `passedForPackaging` back.
  const message = useProgressMessage();

  useEffect(() => {
    if (!packagingError) return;
    useAppStore.getState().setOutputZipFile(undefined);
    const timer = setTimeout(() => {
      const store = useAppStore.getState();
      store.setPackagingError(false);
      store.setPackaging(false);
    }, ERROR_RESET_MS);
    return () => clearTimeout(timer);
  }, [packagingError]);

  return (
    <section
      data-testid="page-package"
      data-packaging-error={packagingError}
      className="mx-auto min-h-[22rem] max-w-5xl border-[3px] border-black bg-night-skye/85 p-6 shadow-[6px_6px_0_0_rgb(12_22_36)]"
    >
      {showFailure && failure ? (
        <FailureView name={name} failure={failure} />
      ) : showResult ? (
        <ResultView name={name} />
      ) : (
        <PackagingView name={name} message={message} />
      )}
      {debug && <BuildLogPanel />}
    </section>
  );
}
